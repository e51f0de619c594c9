/*
 * Works out the program's folders from /proc/self/exe, Linux's link to the running executable, so
 * the shell's current folder plays no part while that link can be resolved.
 */
#include "host/common/install_paths.hpp"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace host {

namespace {

std::string realPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

}  // namespace

std::string executableFolder() {
  static const std::string folder = [] {
    const std::string self = realPath("/proc/self/exe");
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos) return std::string();
    // A program directly in the root keeps the slash: "/tavri" gives "/", while "/usr/bin/tavri"
    // gives "/usr/bin".
    return self.substr(0, slash == 0 ? 1 : slash);
  }();
  return folder;
}

std::string installedDataFolder() {
  const std::string bin = executableFolder();
  return bin.empty() ? std::string(TAVRI_DATA_FROM_BIN) : bin + "/" + TAVRI_DATA_FROM_BIN;
}

std::string sourceDataFolder() {
  static const bool ownProgram = [] {
    const std::string build = realPath(TAVRI_BUILD_DIR);
    const std::string bin = executableFolder();
    if (build.empty() || bin.empty()) return false;
    // The added slash keeps siblings out: for build "/b/out", "/b/out/bin" matches and "/b/out2"
    // does not.
    return bin == build || bin.rfind(build + "/", 0) == 0;
  }();
  return ownProgram ? TAVRI_SOURCE_DATA_DIR : "";
}

}  // namespace host
