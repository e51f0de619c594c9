/*
 * Serves reads of a disk image from its source with changed 512-byte blocks laid on top, and
 * writes the combined result out as a replacement file. A write copies the block it touches from
 * the source into a map, and a read looks in that map first, so the source is never modified.
 * writeImageBeside pulls the image through the same read, which is how changes reach the new file.
 * Its steps depend on their order: write, flush, close, rename, then flush the directory.
 */
#include "machine/dos/image_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc98 {

bool MemoryImageSource::read(uint64_t offset, uint8_t* out, size_t count) const {
  // Subtracting instead of adding keeps a huge offset or count from wrapping around. With 1000
  // bytes, offset 990 and count 20, 20 > 10 refuses the read.
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count) std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

FileImageSource::~FileImageSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileImageSource::open(const std::string& path, std::string& error) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // A directory can also be opened for reading, so the type is tested as well. The descriptor
  // stays in fd_ on this failure and the destructor closes it.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + " is no disk image file";
    return false;
  }
  size_ = uint64_t(st.st_size);
  mode_ = unsigned(st.st_mode & 07777);
  return true;
}

bool FileImageSource::read(uint64_t offset, uint8_t* out, size_t count) const {
  if (offset > size_ || count > size_ - offset) return false;
  while (count > 0) {
    const ssize_t n = ::pread(fd_, out, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    // Zero here means the file has become shorter than the size taken at opening, which counts as
    // a failed read.
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

bool ImageBytes::read(uint64_t offset, uint8_t* out, size_t count) const {
  if (offset > size() || count > size() - offset) return false;
  while (count > 0) {
    const uint64_t block = offset / blockBytes;
    const size_t within = size_t(offset % blockBytes);
    // Each pass stops at a block boundary. Offset 700 with count 1000 takes 324 bytes of block 1,
    // 512 of block 2 and 164 of block 3.
    const size_t n = std::min(count, blockBytes - within);
    auto it = blocks_.find(block);
    if (it != blocks_.end()) {
      std::memcpy(out, it->second.data() + within, n);
    } else if (!source_->read(offset, out, n)) {
      return false;
    }
    out += n;
    offset += n;
    count -= n;
  }
  return true;
}

bool ImageBytes::write(uint64_t offset, const uint8_t* in, size_t count) {
  if (offset > size() || count > size() - offset) return false;
  while (count > 0) {
    const uint64_t block = offset / blockBytes;
    const size_t within = size_t(offset % blockBytes);
    const size_t n = std::min(count, blockBytes - within);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
      Block b{};
      const uint64_t start = block * blockBytes;
      // The last block may be partial: in an image of 1000 bytes, block 1 starts at 512 and has
      // 488 bytes to load, the rest staying zero.
      const size_t have = size_t(std::min<uint64_t>(blockBytes, size() - start));
      if (!source_->read(start, b.data(), have)) return false;
      it = blocks_.emplace(block, b).first;
    }
    std::memcpy(it->second.data() + within, in, n);
    in += n;
    offset += n;
    count -= n;
  }
  return true;
}

namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const uint8_t* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= size_t(n);
  }
  return true;
}

}  // namespace

bool writeImageBeside(const std::string& path, const ImageBytes& image, unsigned mode,
                      std::string& error, long long stopAfterBytes) {
  // The name shares the folder of `path` because rename cannot cross file systems. mkostemp fills
  // in the X's in place, so `beside` then holds the real name.
  std::string beside = path + ".XXXXXX";
  const int fd = ::mkostemp(beside.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write beside " + path + ": " + std::strerror(errno);
    return false;
  }
  auto fail = [&](const char* what) {
    // The message is built before close and unlink, which may change errno.
    error = std::string("cannot ") + what + " " + beside + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(beside.c_str());
    return false;
  };
  if (::fchmod(fd, mode) != 0) return fail("set the permissions of");
  std::vector<uint8_t> chunk(64 * 1024);
  for (uint64_t at = 0; at < image.size();) {
    size_t n = size_t(std::min<uint64_t>(chunk.size(), image.size() - at));
    if (stopAfterBytes >= 0 && at + n > uint64_t(stopAfterBytes)) {
      // With a stop at 100000, the first chunk of 65536 is written whole and the second is cut to
      // 34464.
      n = size_t(uint64_t(stopAfterBytes) - std::min<uint64_t>(at, uint64_t(stopAfterBytes)));
      if (image.read(at, chunk.data(), n)) writeAll(fd, chunk.data(), n);
      ::close(fd);
      error = "stopped";
      return false;
    }
    if (!image.read(at, chunk.data(), n)) {
      // image.read reports only true or false, so errno is set here for the message.
      errno = EIO;
      return fail("read the image for");
    }
    if (!writeAll(fd, chunk.data(), n)) return fail("write");
    at += n;
  }
  // The data must be on the disk before the rename, or a crash could leave `path` naming an
  // incomplete file.
  if (::fsync(fd) != 0) return fail("flush");
  if (::close(fd) != 0) {
    error = "cannot write " + beside + ": " + std::strerror(errno);
    ::unlink(beside.c_str());
    return false;
  }
  if (::rename(beside.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(beside.c_str());
    return false;
  }
  // Flushing the folder makes the rename itself durable. Its result is ignored because the new
  // image is already in place.
  const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace pc98
