// The bytes of a disk image: read from the image as it stood when it was
// read last, with the blocks written since laid over them. The image file
// is never written in place: writeImageBeside writes the whole image as a
// new file beside it and renames that over it, and ImageLock keeps other
// writers out while that is done.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pc98 {

// Where an image's original bytes come from: a file, or memory.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual uint64_t size() const = 0;
  // false when the bytes cannot be read (a read past the end included).
  virtual bool read(uint64_t offset, uint8_t* out, size_t count) const = 0;
  // True when the bytes lie wholly in a hole of a sparse file: they read
  // as zeros and are stored nowhere.
  virtual bool isHole(uint64_t offset, uint64_t count) const {
    (void)offset;
    (void)count;
    return false;
  }
};

class MemoryImageSource : public ImageSource {
 public:
  explicit MemoryImageSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, uint8_t* out, size_t count) const override;

 private:
  std::vector<uint8_t> bytes_;
};

// What tells an image file apart from the one that replaced it or changed
// it in place, and what a file that replaces it keeps of it.
struct ImageFileState {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;       // bytes
  int64_t modifiedNs = 0;  // the last change of the bytes
  int64_t changedNs = 0;   // the last change of the bytes or the entry
  unsigned mode = 0644;    // permission bits
  uint32_t owner = 0;
  uint32_t group = 0;

  bool sameFileAs(const ImageFileState& o) const {
    return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
           changedNs == o.changedNs;
  }
  bool ownerMayWrite() const { return (mode & 0200) != 0; }
};

// The state of an open file; false when it is no regular file, with a
// message naming what it is instead.
bool imageFileState(int fd, const std::string& path, ImageFileState& state, std::string& error);
// The same of whatever `path` names now (links followed); false when it
// names nothing.
bool pathFileState(const std::string& path, ImageFileState& state);

// A file opened for reading; the descriptor stays open while the image is
// served, so later reads see the bytes as they were at opening even after
// the file has been replaced.
class FileImageSource : public ImageSource {
 public:
  ~FileImageSource() override;
  // Opened without waiting (a FIFO or a device never holds the run up) and
  // taken only when it is a regular file; false with a message.
  bool open(const std::string& path, std::string& error);
  // Takes over a descriptor of a regular file (closed with the source).
  bool adopt(int fd, const std::string& path, std::string& error);
  uint64_t size() const override { return state_.size; }
  bool read(uint64_t offset, uint8_t* out, size_t count) const override;
  bool isHole(uint64_t offset, uint64_t count) const override;
  const ImageFileState& state() const { return state_; }

 private:
  int fd_ = -1;
  ImageFileState state_;
};

// The lock of an image file for one change: every writer of an image takes
// it (exclusive) before it reads the image again and writes it out, and a
// reader that reads it again takes it shared. The lock is on the file the
// path names at the moment it is held: a file replaced meanwhile is locked
// anew. Released when the ImageLock goes.
class ImageLock {
 public:
  ImageLock() = default;
  ~ImageLock();
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;
  bool take(const std::string& path, bool exclusive, std::string& error);
  int fd() const { return fd_; }
  const ImageFileState& state() const { return state_; }

 private:
  int fd_ = -1;
  ImageFileState state_;
};

class ImageBytes {
 public:
  static constexpr size_t blockBytes = 512;

  explicit ImageBytes(std::unique_ptr<ImageSource> source) : source_(std::move(source)) {}
  uint64_t size() const { return source_->size(); }
  bool read(uint64_t offset, uint8_t* out, size_t count) const;
  // Writes within the image's size only (an image never grows).
  bool write(uint64_t offset, const uint8_t* in, size_t count);
  // True when no block of the range was written and the source holds the
  // range as a hole.
  bool isHole(uint64_t offset, uint64_t count) const;

  // Whether blocks were written since the last keep().
  bool changed() const { return blocks_ != kept_; }
  void keep() { kept_ = blocks_; }     // the state the image file now holds
  void restore() { blocks_ = kept_; }  // back to that state
  // The image file now holds every byte (it was written out): read from
  // `source`, nothing laid over it.
  void replaceSource(std::unique_ptr<ImageSource> source);
  const ImageSource& source() const { return *source_; }

 private:
  using Block = std::array<uint8_t, blockBytes>;
  std::unique_ptr<ImageSource> source_;
  std::map<uint64_t, Block> blocks_;  // written blocks, by block number
  std::map<uint64_t, Block> kept_;
};

// Writes every byte of `image` into a new file beside `path` (same folder,
// named PATH.tavri-XXXXXX, with the permissions and, where the host lets
// it be given, the owner of `keep`), its holes and runs of zeros left as
// holes, flushes it, and renames it over `path`. On any failure the new
// file is removed and `path` keeps its old bytes; false with a message.
// `written`, when given, receives the new file as a source. `stopAfterBytes`
// >= 0 stops the write after that many bytes as a killed process would
// stop it, leaving the new file behind (tests).
bool writeImageBeside(const std::string& path, const ImageBytes& image, const ImageFileState& keep,
                      std::string& error, long long stopAfterBytes = -1,
                      std::unique_ptr<FileImageSource>* written = nullptr);

// Removes what a writer killed while writing beside `path` left there
// (files of writeImageBeside's own name form); called under the image's lock.
void removeLeftoversBeside(const std::string& path);

}  // namespace pc98
