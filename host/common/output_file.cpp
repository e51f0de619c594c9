#include "host/common/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

constexpr const char* partSuffix = ".part";

// The permissions a file created in the ordinary way would get.
mode_t ordinaryMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

bool OutputFile::create(std::string& error) {
  std::string pattern = path_ + ".XXXXXX" + partSuffix;
  const int fd = mkstemps(pattern.data(), int(std::strlen(partSuffix)));
  if (fd < 0) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  temporary_ = pattern;
  const bool ok = fchmod(fd, ordinaryMode()) == 0;
  const int savedErrno = errno;
  close(fd);
  if (!ok) {
    error = "cannot write " + path_ + ": " + std::strerror(savedErrno);
    return false;
  }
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

bool OutputFile::write(const std::vector<uint8_t>& bytes, std::string& error) {
  FILE* file = std::fopen(temporary_.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int savedErrno = errno;
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + path_ + ": " + std::strerror(written ? errno : savedErrno);
    return false;
  }
  return true;
}

bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string& error) {
  OutputFile output(path);
  return output.create(error) && output.write(bytes, error) && output.commit(error);
}

}  // namespace host
