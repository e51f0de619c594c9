/*
 * Output is gathered in a uniquely named temporary file and delivered only at the end, by a rename
 * or by a copy into a stream. create() decides which of the two applies and sets the names the
 * later steps use, then the temporary file is filled by write() or by a caller using temporary(),
 * and commit() delivers it, so the calls must come in that order. Failures return false with a
 * message naming the caller's path, and the destructor clears up.
 */
#include "host/common/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

constexpr const char* partSuffix = ".part";

// The permissions a file created in the ordinary way would get.
mode_t ordinaryMode() {
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 this gives 0644.
  return 0666 & ~mask;
}

// The folder for the copy of an output bound for a stream: nothing is
// created beside a device or a FIFO.
std::string streamFolder() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

std::string failure(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

}  // namespace

bool namesNonRegularFile(const std::string& path) {
  struct stat st;
  // A path that cannot be examined, such as one not yet created, gives false, so create() takes
  // the rename route.
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

OutputFile::OutputFile(std::string path, bool dashIsStandardOutput)
    : path_(std::move(path)), dashIsStandardOutput_(dashIsStandardOutput) {}

OutputFile::~OutputFile() {
  // A rename uses up the temporary name, but a copy into a stream leaves the file behind even when
  // committed.
  if ((!committed_ || stream_) && !temporary_.empty()) std::remove(temporary_.c_str());
}

bool OutputFile::create(std::string& error) {
  stream_ = (dashIsStandardOutput_ && path_ == "-") || namesNonRegularFile(path_);
  target_ = path_;
  if (!stream_) {
    // A link is followed, so that the file it names is replaced and the
    // link stays a link.
    char resolved[PATH_MAX];
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path_.c_str(), resolved)) {
      target_ = resolved;
    }
  }
  // Built on the resolved target, not the link, because rename works only within one file system.
  std::string pattern =
      (stream_ ? streamFolder() + "/tavri-output" : target_) + ".XXXXXX" + partSuffix;
  // The suffix length (5) tells mkstemps where the X's end; it puts the real name into pattern.
  const int fd = mkstemps(pattern.data(), int(std::strlen(partSuffix)));
  if (fd < 0) {
    error = failure(path_, errno);
    return false;
  }
  // Recorded before fchmod, so that the destructor removes the file if that fails.
  temporary_ = pattern;
  // mkstemps gives the file mode 0600, which the rename would carry over to the output.
  const bool ok = fchmod(fd, ordinaryMode()) == 0;
  const int savedErrno = errno;
  close(fd);
  if (!ok) {
    error = failure(path_, savedErrno);
    return false;
  }
  return true;
}

bool OutputFile::copyIntoStream(std::string& error) {
  const int in = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = failure(path_, errno);
    return false;
  }
  const bool standardOutput = dashIsStandardOutput_ && path_ == "-";
  // Opened as it is: no file is created, and nothing in it is cut.
  const int out =
      standardOutput ? STDOUT_FILENO : ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (out < 0) {
    error = failure(path_, errno);
    ::close(in);
    return false;
  }
  bool ok = true;
  int savedErrno = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      savedErrno = errno;
      break;
    }
    // One write may take only part: if 4096 of 65536 bytes go out, the next starts at 4096 with
    // 61440 left.
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w = ::write(out, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        savedErrno = errno;
      } else {
        done += w;
      }
    }
    if (!ok) break;
  }
  ::close(in);
  // Testing ok last closes out even after a failed copy, yet keeps the first error.
  if (!standardOutput && ::close(out) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) error = failure(path_, savedErrno);
  return ok;
}

bool OutputFile::commit(std::string& error) {
  if (stream_) {
    if (!copyIntoStream(error)) return false;
  } else if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    error = failure(path_, errno);
    return false;
  }
  committed_ = true;
  return true;
}

bool OutputFile::write(const std::vector<uint8_t>& bytes, std::string& error) {
  FILE* file = std::fopen(temporary_.c_str(), "wb");
  if (!file) {
    error = failure(path_, errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int savedErrno = errno;
  // Buffered bytes may reach the disk only in fclose, so its result counts too; it stands first so
  // that the file is closed even after a short fwrite.
  if (std::fclose(file) != 0 || !written) {
    error = failure(path_, written ? errno : savedErrno);
    return false;
  }
  return true;
}

bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     bool dashIsStandardOutput) {
  OutputFile output(path, dashIsStandardOutput);
  return output.create(error) && output.write(bytes, error) && output.commit(error);
}

}  // namespace host
