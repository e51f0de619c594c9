// The rules by which the song tools write what they make, the same for a
// song, a sound file or a picture, and the same as the editor's save:
//
// - an output that is the input (the same file, also through a link or in
//   another case of the name; for a song inside a disk image, the image) is
//   refused before anything is made: exitOutputIsInput;
// - a file its owner may not write is not replaced (the tool's status 1);
// - a file replaced keeps its permissions (and its owner, where the host
//   lets it be given);
// - the output is written beside its name and renamed over it once
//   complete (host::OutputFile), into a FIFO or a device as a stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/output_file.hpp"

namespace songtools {

constexpr int exitOutputIsInput = 2;

// True when `output` names the host file `input` (by device and inode).
bool outputIsInput(const std::string& input, const std::string& output);

// false with a message when `path` names a file its owner may not write.
bool outputMayBeReplaced(const std::string& path, std::string& error);

class ToolOutput {
 public:
  explicit ToolOutput(std::string path, bool dashIsStandardOutput = false)
      : file_(std::move(path), dashIsStandardOutput) {}
  // Makes the file beside, with the permissions of the file it replaces;
  // false with a message (a read-only file of that name among them).
  bool create(std::string& error);
  const std::string& temporary() const { return file_.temporary(); }
  bool write(const std::vector<uint8_t>& bytes, std::string& error) {
    return file_.write(bytes, error);
  }
  bool commit(std::string& error) { return file_.commit(error); }

 private:
  host::OutputFile file_;
};

// A whole small output at once.
bool writeToolOutput(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     bool dashIsStandardOutput = false);

}  // namespace songtools
