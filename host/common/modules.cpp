/*
 * Opens shared objects with dlopen when first asked for and forwards requests through the function
 * table each one hands back. The functions in the modules namespace get a typed table from the
 * table template, which goes through openModule; that searches the folders in order, checks the
 * stamp and remembers the result by file name. Failures travel back as text in error, except that
 * runWindow prints the text and returns an exit status. Accepted modules are not closed here,
 * since the remembered pointers lead into them.
 */
#include "host/common/modules.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>

#include <map>
#include <mutex>

#include "host/common/install_paths.hpp"
#include "host/headless/runner.hpp"

namespace host {

namespace {

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The modules opened so far, by file name, and the lock for them (a sink
// may be opened on another thread than the first).
std::mutex openedMutex;
// The map is made on the first call; openModule holds openedMutex around each use, which a new
// caller must do as well.
std::map<std::string, const ModuleStamp*>& opened() {
  static std::map<std::string, const ModuleStamp*> modules;
  return modules;
}

template <typename Table>
const Table* table(const char* file, const char* entry, const char* what, std::string& error) {
  // The cast works because stamp is the first member of each table and so shares the table's
  // address. Nothing checks that Table fits the named entry, so the two must be paired correctly
  // at the call.
  return reinterpret_cast<const Table*>(openModule(file, entry, what, error));
}

}  // namespace

std::vector<std::string> moduleFolders() {
  std::vector<std::string> folders;
  const std::string bin = executableFolder();
  if (!bin.empty()) {
    folders.push_back(bin);
    folders.push_back(bin + "/" + TAVRI_MODULES_FROM_BIN);
  }
  // Only whether the source folder is empty counts here: it is non-empty for the build's own
  // programs.
  if (!sourceDataFolder().empty()) folders.push_back(TAVRI_MODULE_BUILD_DIR);
  return folders;
}

const ModuleStamp* openModule(const char* file, const char* entry, const char* what,
                              std::string& error) {
  std::lock_guard<std::mutex> lock(openedMutex);
  // Only successes are remembered, so a call after a failure searches the folders again.
  if (const auto it = opened().find(file); it != opened().end()) return it->second;
  const std::vector<std::string> folders = moduleFolders();
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + file;
    if (!isFile(path)) continue;
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps the module's symbols from being used to resolve objects loaded later. A file that
    // exists but does not open ends the search; later folders are not tried.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      error = std::string("cannot open ") + what + " module " + path + ": " + (why ? why : "?");
      return nullptr;
    }
    using Entry = const ModuleStamp* (*)();
    const auto call = reinterpret_cast<Entry>(dlsym(handle, entry));
    const ModuleStamp* stamp = call ? call() : nullptr;
    // ModuleStamp{} holds the sizes this program was compiled with, so a module with another
    // sizeof(HostOptions) is refused before any function of its table is called. A missing entry
    // gets the same message.
    if (!stamp || !(*stamp == ModuleStamp{})) {
      error = std::string(what) + " module " + path + " belongs to another build of the program";
      return nullptr;
    }
    opened()[file] = stamp;
    return stamp;
  }
  std::string places;
  for (size_t i = 0; i < folders.size(); ++i) {
    // Two folders read "a and b", three "a, b and c".
    places += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
  }
  error = std::string(what) + " module " + file + " is missing (looked for it in " +
          (places.empty() ? "no folder" : places) + ")";
  return nullptr;
}

namespace modules {

int runWindow(const HostOptions& options, const Program& program,
              const MachinePlacement& placement) {
  std::string error;
  const auto* window =
      table<WindowModule>("tavri-window.so", "tavri_window_module", "the window's", error);
  if (!window) {
    std::fprintf(stderr, "tavri: %s\n", error.c_str());
    return exitBadInput;
  }
  return window->runWindow(options, program, placement);
}

bool openWindowVideo(std::string& error) {
  const auto* window =
      table<WindowModule>("tavri-window.so", "tavri_window_module", "the window's", error);
  return window && window->openVideo(error);
}

bool soundOutputNames(std::vector<std::string>& names, std::string& error) {
  const auto* window =
      table<WindowModule>("tavri-window.so", "tavri_window_module", "the window's", error);
  if (!window) return false;
  names = window->soundOutputNames();
  return true;
}

bool alsaMidiOutputPorts(std::vector<AlsaMidiPort>& ports, std::string& error) {
  const auto* alsa = table<AlsaModule>("tavri-alsa.so", "tavri_alsa_module", "the ALSA", error);
  return alsa && alsa->outputPorts(ports, error);
}

std::unique_ptr<MidiSink> openSynthSink(const std::string& soundFont, std::string& error) {
  const auto* synth =
      table<SynthModule>("tavri-synth.so", "tavri_synth_module", "the synthesizer's", error);
  if (!synth) {
    // Only a failure to get the module gains this prefix; a message from the module's own open is
    // passed on as it stands.
    error = "synth: " + error;
    return nullptr;
  }
  return synth->open(soundFont, error);
}

std::unique_ptr<MidiSink> openAlsaSink(const std::string& portName, const std::string& target,
                                       std::string& error) {
  const auto* alsa = table<AlsaModule>("tavri-alsa.so", "tavri_alsa_module", "the ALSA", error);
  if (!alsa) {
    error = "alsa: " + error;
    return nullptr;
  }
  return alsa->open(portName, target, error);
}

std::unique_ptr<MidiInputSource> openAlsaInput(const std::string& portName,
                                               const std::string& target, MidiInputQueue& queue,
                                               std::string& error) {
  const auto* alsa = table<AlsaModule>("tavri-alsa.so", "tavri_alsa_module", "the ALSA", error);
  return alsa ? alsa->openInput(portName, target, queue, error) : nullptr;
}

bool alsaMidiInputPorts(std::vector<AlsaMidiPort>& ports, std::string& error) {
  const auto* alsa = table<AlsaModule>("tavri-alsa.so", "tavri_alsa_module", "the ALSA", error);
  return alsa && alsa->inputPorts(ports, error);
}

}  // namespace modules

}  // namespace host
