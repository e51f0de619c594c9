// An output file (an export, a screenshot) is written beside its final name and renamed over it
// only once it is complete, so that a failed or interrupted write leaves
// no half file (and an older file of that name as it was). The file beside
// gets a name of its own (OUT.XXXXXX.part), so that it takes no other
// file's place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // Creates the temporary file, empty: this finds out early whether the
  // output can be written at all. false with a message.
  bool create(std::string& error);
  const std::string& temporary() const { return temporary_; }  // after create
  // The temporary file's whole content. false with a message.
  bool write(const std::vector<uint8_t>& bytes, std::string& error);
  // Renames the finished temporary file to the path. false with a message.
  bool commit(std::string& error);

 private:
  std::string path_;
  std::string temporary_;
  bool committed_ = false;
};

// The whole of a small output at once: written beside, then renamed.
bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string& error);

}  // namespace host
