// The bytes of a disk image: read from the image as it stood when it was
// opened, with the blocks written since laid over them. The image file is
// never written in place: writeImageBeside writes the whole image as a
// new file beside it and renames that over it.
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
};

class MemoryImageSource : public ImageSource {
 public:
  explicit MemoryImageSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t offset, uint8_t* out, size_t count) const override;

 private:
  std::vector<uint8_t> bytes_;
};

// A file opened for reading; the descriptor stays open while the image is
// served, so later reads see the bytes as they were at opening even after
// the file has been replaced.
class FileImageSource : public ImageSource {
 public:
  ~FileImageSource() override;
  // false with a message when the file cannot be opened or is no regular file.
  bool open(const std::string& path, std::string& error);
  uint64_t size() const override { return size_; }
  bool read(uint64_t offset, uint8_t* out, size_t count) const override;
  unsigned mode() const { return mode_; }  // permission bits of the file

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  unsigned mode_ = 0644;
};

class ImageBytes {
 public:
  static constexpr size_t blockBytes = 512;

  explicit ImageBytes(std::unique_ptr<ImageSource> source) : source_(std::move(source)) {}
  uint64_t size() const { return source_->size(); }
  bool read(uint64_t offset, uint8_t* out, size_t count) const;
  // Writes within the image's size only (an image never grows).
  bool write(uint64_t offset, const uint8_t* in, size_t count);

  // Whether blocks were written since the last keep().
  bool changed() const { return blocks_ != kept_; }
  void keep() { kept_ = blocks_; }        // the state the image file now holds
  void restore() { blocks_ = kept_; }     // back to that state
  const ImageSource& source() const { return *source_; }

 private:
  using Block = std::array<uint8_t, blockBytes>;
  std::unique_ptr<ImageSource> source_;
  std::map<uint64_t, Block> blocks_;  // written blocks, by block number
  std::map<uint64_t, Block> kept_;
};

// Writes every byte of `image` into a new file beside `path` (same folder,
// same permissions), flushes it, and renames it over `path`. On any failure
// the new file is removed and `path` keeps its old bytes; false with a
// message. `stopAfterBytes` >= 0 stops the write after that many bytes as a
// killed process would stop it, leaving the new file behind (tests).
bool writeImageBeside(const std::string& path, const ImageBytes& image, unsigned mode,
                      std::string& error, long long stopAfterBytes = -1);

}  // namespace pc98
