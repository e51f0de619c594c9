/*
 * Output is written beside its target under a ".part" name and renamed onto it once complete, so a
 * failed run leaves an earlier file untouched. Callers fill the temporary file, close it, then
 * commit; destruction without a commit deletes it.
 */
#include "tools/export/output_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

// Reads path_, as path is already moved from; path_ must therefore be declared before temporary_.
OutputFile::OutputFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".part") {}

OutputFile::~OutputFile() {
  if (!committed_) std::remove(temporary_.c_str());
}

bool OutputFile::probe(std::string& error) {
  FILE* file = std::fopen(temporary_.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(file);
  return true;
}

bool OutputFile::commit(std::string& error) {
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  committed_ = true;
  return true;
}

bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string& error) {
  OutputFile output(path);
  FILE* file = std::fopen(output.temporary().c_str(), "wb");
  if (!file) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Kept because fclose may change errno.
  const int savedErrno = errno;
  // Buffered bytes may fail only at this flush.
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
    return false;
  }
  return output.commit(error);
}

}  // namespace host
