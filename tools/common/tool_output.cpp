/*
 * Guards and writes a tool's output through host::OutputFile: create checks the old file and
 * prepares the temporary one, write fills it, and commit finishes it, in that order.
 */
#include "tools/common/tool_output.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace songtools {

bool outputIsInput(const std::string& input, const std::string& output) {
  return host::sameFile(input, output);
}

bool outputMayBeReplaced(const std::string& path, std::string& error) {
  struct stat st;
  // The mode is tested here because a rename needs write permission on the folder, not on the file
  // it replaces. Mode 0444 is refused, 0644 passes, and so does a path that stat cannot find.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    error = path + " is read-only: it is not replaced";
    return false;
  }
  return true;
}

bool ToolOutput::create(std::string& error) {
  struct stat old;
  // Looked up before anything is created, so that old describes the file to be replaced.
  const bool replaces = ::stat(file_.path().c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (!outputMayBeReplaced(file_.path(), error) || !file_.create(error)) return false;
  if (replaces) {
    ::chmod(file_.temporary().c_str(), old.st_mode & 07777);
    if (::chown(file_.temporary().c_str(), old.st_uid, old.st_gid) != 0) {
      // Only the owner's files may be given away: the new file stays ours.
    }
  }
  return true;
}

bool writeToolOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     bool dashIsStandardOutput) {
  ToolOutput output(path, dashIsStandardOutput);
  // The && chain stops at the first failure, so an incomplete write is never committed.
  return output.create(error) && output.write(bytes, error) && output.commit(error);
}

}  // namespace songtools
