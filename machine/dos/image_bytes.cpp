/*
 * Serves a disk image as bytes that can be changed in memory and then written out as a whole new
 * file. Reads fall through to a source, in memory or a file, unless a block has been written; such
 * blocks live in an overlay and the source stays as it was. Saving streams the merged bytes to a
 * temporary file beside the image and renames it over the path. Since that gives the path a new
 * inode, the lock checks after waiting that it holds the file the path names now.
 */
#include "machine/dos/image_bytes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc98 {

// The offset is compared first, so the subtraction cannot wrap; a test of offset + count could
// overflow and let a huge offset pass.
bool MemoryImageSource::read(uint64_t offset, uint8_t* out, size_t count) const {
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count) std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

namespace {

constexpr const char* besideMark = ".tavri-";  // PATH.tavri-XXXXXX: a write-out beside PATH

const char* kindOf(mode_t mode) {
  return S_ISDIR(mode)    ? "a folder"
         : S_ISFIFO(mode) ? "a FIFO"
         : S_ISCHR(mode)  ? "a character device"
         : S_ISBLK(mode)  ? "a block device"
         : S_ISSOCK(mode) ? "a socket"
                          : "no regular file";
}

int64_t nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The file type is masked off the mode, leaving permission bits that can be given to fchmod when
// the image is written out.
ImageFileState stateOf(const struct stat& st) {
  return {uint64_t(st.st_dev),     uint64_t(st.st_ino),     uint64_t(st.st_size),
          nanoseconds(st.st_mtim), nanoseconds(st.st_ctim), unsigned(st.st_mode & 07777),
          uint32_t(st.st_uid),     uint32_t(st.st_gid)};
}

// Opened without waiting for a writer (a FIFO) or a carrier (a device);
// regular files then read as they always do.
int openWithoutWaiting(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) error = "cannot open " + path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

// Asks the descriptor, so the answer is about the file that was opened even if the path has since
// been given to another. The path serves only the messages.
bool imageFileState(int fd, const std::string& path, ImageFileState& state, std::string& error) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + " is " + kindOf(st.st_mode) + ", not a disk image file";
    return false;
  }
  state = stateOf(st);
  return true;
}

// Asks the path and so sees whichever file bears the name now, after following links. It does not
// require a regular file.
bool pathFileState(const std::string& path, ImageFileState& state) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  state = stateOf(st);
  return true;
}

FileImageSource::~FileImageSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileImageSource::open(const std::string& path, std::string& error) {
  const int fd = openWithoutWaiting(path, error);
  return fd >= 0 && adopt(fd, path, error);
}

// Takes over fd from the moment of the call, even when it returns false: the destructor closes it,
// and the caller must not.
bool FileImageSource::adopt(int fd, const std::string& path, std::string& error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  if (!imageFileState(fd_, path, state_, error)) return false;
  const int flags = ::fcntl(fd_, F_GETFL);
  // Done only once the file is known to be regular; the flag was there to keep the opening from
  // waiting.
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

// pread leaves the descriptor's position alone, so the seek in isHole does not disturb it. It may
// return fewer bytes than asked, hence the loop; 0 means the file ended before count was met and
// is a failure.
bool FileImageSource::read(uint64_t offset, uint8_t* out, size_t count) const {
  if (offset > size() || count > size() - offset) return false;
  while (count > 0) {
    const ssize_t n = ::pread(fd_, out, count, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += uint64_t(n);
    count -= size_t(n);
  }
  return true;
}

// True only if the range surely holds no stored data; false may also mean that it is not known,
// and the caller then reads the bytes.
bool FileImageSource::isHole(uint64_t offset, uint64_t count) const {
  if (count == 0 || offset >= size()) return false;
#ifdef SEEK_DATA
  const off_t data = ::lseek(fd_, off_t(offset), SEEK_DATA);
  if (data < 0) return errno == ENXIO;  // no data from there to the end
  // Looks for the first data at or after the offset. For 65,536 bytes from 0, data found at
  // 131,072 means a hole, and data found at 4,096 does not.
  return uint64_t(data) >= offset + count;
#else
  return false;
#endif
}

// A flock belongs to the open file, which duplicated descriptors share, so closing this one alone
// would leave the lock held while a copy is open.
ImageLock::~ImageLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);  // also for a descriptor a source took a copy of
    ::close(fd_);
  }
}

bool ImageLock::take(const std::string& path, bool exclusive, std::string& error) {
  // A writer that held the lock may have replaced the file meanwhile: the
  // lock counts only on the file the path still names.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (fd_ >= 0) ::close(fd_);
    // Opened anew at each attempt, because the path may now name another file than the one locked
    // before.
    fd_ = openWithoutWaiting(path, error);
    if (fd_ < 0 || !imageFileState(fd_, path, state_, error)) return false;
    int locked;
    // Waits until the lock is free; a signal that interrupts the wait only starts it again.
    while ((locked = ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
      error = "cannot lock " + path + ": " + std::strerror(errno);
      return false;
    }
    struct stat now;
    if (::stat(path.c_str(), &now) == 0 && uint64_t(now.st_dev) == state_.device &&
        uint64_t(now.st_ino) == state_.inode) {
      // The state is read again because the file may have been changed in place while this call
      // waited for the lock.
      return imageFileState(fd_, path, state_, error);  // as it stands under the lock
    }
    ::flock(fd_, LOCK_UN);
  }
  error = "cannot lock " + path + ": it is replaced again and again";
  return false;
}

// Goes block by block, since one range may cross written and unwritten blocks. A written block
// hides the source's bytes. On failure, part of out may already be filled.
bool ImageBytes::read(uint64_t offset, uint8_t* out, size_t count) const {
  if (offset > size() || count > size() - offset) return false;
  while (count > 0) {
    const uint64_t block = offset / blockBytes;
    const size_t within = size_t(offset % blockBytes);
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

// Changes only the overlay. The range must lie within the present size, so an image cannot grow by
// writing.
bool ImageBytes::write(uint64_t offset, const uint8_t* in, size_t count) {
  if (offset > size() || count > size() - offset) return false;
  while (count > 0) {
    const uint64_t block = offset / blockBytes;
    const size_t within = size_t(offset % blockBytes);
    const size_t n = std::min(count, blockBytes - within);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
      // The first write to a block copies the whole of it from the source, as read will take all
      // its bytes from the overlay from then on. The image's last block may be short, and its rest
      // stays zero.
      Block b{};
      const uint64_t start = block * blockBytes;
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

bool ImageBytes::isHole(uint64_t offset, uint64_t count) const {
  // Finds the first written block at or after the one that holds the offset. If it begins before
  // the range ends, the two overlap, and the source's answer no longer counts, even if zeros were
  // written.
  const auto written = blocks_.lower_bound(offset / blockBytes);
  if (written != blocks_.end() && written->first * blockBytes < offset + count) return false;
  return source_->isHole(offset, count);
}

// Drops the overlay with the old source, because blocks left in it would hide the new source's
// bytes. Changes not already in the new source are lost.
void ImageBytes::replaceSource(std::unique_ptr<ImageSource> source) {
  source_ = std::move(source);
  blocks_.clear();
  kept_.clear();
}

namespace {

// "a.img" gives ".", "/a.img" gives "/" and "/disks/a.img" gives "/disks".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes `count` bytes at `offset`, leaving each whole run of zeros of a
// file block unwritten (a hole, once the file has its size).
bool writeSparse(int fd, const uint8_t* data, size_t count, uint64_t offset) {
  // Pieces are counted from the start of data, so offset should be a multiple of 4,096 for them to
  // match file blocks; the caller's steps of 64 KiB keep to that. The file must be new, since a
  // skipped run would leave older bytes standing.
  constexpr size_t piece = 4096;
  for (size_t at = 0; at < count;) {
    const size_t n = std::min(piece, count - at);
    const bool zeros = std::all_of(data + at, data + at + n, [](uint8_t b) { return b == 0; });
    for (size_t done = 0; !zeros && done < n;) {
      const ssize_t w = ::pwrite(fd, data + at + done, n - done, off_t(offset + at + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += size_t(w);
    }
    at += n;
  }
  return true;
}

}  // namespace

// Deletes what interrupted write-outs left behind. It cannot tell them from one still in progress,
// so none may be running for this path.
void removeLeftoversBeside(const std::string& path) {
  const std::string folder = folderOf(path);
  const size_t slash = path.rfind('/');
  const std::string prefix =
      (slash == std::string::npos ? path : path.substr(slash + 1)) + besideMark;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    struct stat st;
    // Only the mark followed by exactly the six characters mkostemp fills in will match, so
    // "a.img.tavri-x1Y2z3" goes and "a.img.tavri-old" stays.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string leftover = folder + "/" + name;
    // lstat does not follow a symbolic link, so a link of such a name is left in place.
    if (::lstat(leftover.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(leftover.c_str());
  }
  ::closedir(dir);
}

// Replaces the file at path in one step: whoever opens it finds either the old image or the whole
// new one. The temporary file lies in the same folder because rename cannot cross file systems. If
// given, written receives a source reading the new file.
bool writeImageBeside(const std::string& path, const ImageBytes& image, const ImageFileState& keep,
                      std::string& error, long long stopAfterBytes,
                      std::unique_ptr<FileImageSource>* written) {
  // mkostemp writes the real name over the six X's, so beside then names the file to rename or
  // remove.
  std::string beside = path + besideMark + "XXXXXX";
  const int fd = ::mkostemp(beside.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot write beside " + path + ": " + std::strerror(errno);
    return false;
  }
  auto fail = [&](const char* what) {
    // The message is built first, as close and unlink may change errno. Every use of fail
    // therefore needs errno to be set.
    error = std::string("cannot ") + what + " " + beside + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(beside.c_str());
    return false;
  };
  // mkostemp makes a file only its owner can use, so the replaced file's permissions are put back.
  if (::fchmod(fd, keep.mode) != 0) return fail("set the permissions of");
  if (::fchown(fd, keep.owner, keep.group) != 0) {
    // Only the owner's files may be given away: the new file stays ours.
  }
  std::vector<uint8_t> chunk(64 * 1024);
  for (uint64_t at = 0; at < image.size();) {
    size_t n = size_t(std::min<uint64_t>(chunk.size(), image.size() - at));
    // Cuts the write short to leave a partial temporary file, with path untouched; a negative
    // limit turns this off. With 100,000, the first 65,536 bytes are written whole and then 34,464
    // more.
    if (stopAfterBytes >= 0 && at + n > uint64_t(stopAfterBytes)) {
      n = size_t(uint64_t(stopAfterBytes) - std::min<uint64_t>(at, uint64_t(stopAfterBytes)));
      if (image.read(at, chunk.data(), n)) writeSparse(fd, chunk.data(), n, at);
      ::close(fd);
      error = "stopped";
      return false;
    }
    if (!image.isHole(at, n)) {
      if (!image.read(at, chunk.data(), n)) {
        // ImageBytes::read reports only false, so errno is given a value for fail to describe.
        errno = EIO;
        return fail("read the image for");
      }
      if (!writeSparse(fd, chunk.data(), n, at)) return fail("write");
    }
    at += n;
  }
  // Zeros skipped at the end have not extended the file, so its length is set here.
  if (::ftruncate(fd, off_t(image.size())) != 0) return fail("write");
  // Must come before the rename: after a power loss the path could otherwise name a file whose
  // data never reached the disk.
  if (::fsync(fd) != 0) return fail("flush");
  if (::rename(beside.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(beside.c_str());
    return false;
  }
  // Flushes the folder so that the rename itself lasts. A failure is not reported, as the new file
  // is already in place.
  const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  if (!written) {
    ::close(fd);
    return true;
  }
  auto source = std::make_unique<FileImageSource>();
  std::string why;
  // The source owns fd from here and closes it if adopt fails. written is then left as it was, and
  // the result is still true because the image has been saved.
  if (source->adopt(fd, path, why)) *written = std::move(source);
  return true;
}

}  // namespace pc98
