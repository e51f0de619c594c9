// A folder of the FAT file system inside a disk image, served to the DOS
// services as the current directory.
//
// The image is read-only unless it is opened writable; then every change
// that leaves the file system whole again (a file committed or closed, a
// rename, a removal) writes the whole image as a new file beside the old
// one and renames it over it, after checking that the FAT copies agree and
// every entry of the folder has its clusters. A change that fails, or a
// write-out that fails, is undone in memory; the image file keeps its old
// bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos/fat.hpp"
#include "machine/dos/folder.hpp"
#include "machine/dos/image_bytes.hpp"
#include "machine/dos/image_layout.hpp"
#include "machine/dos/image_volume.hpp"

namespace pc98 {

struct DiskSpec {
  std::string image;       // host path of the image file
  std::string folder;      // the folder inside, names split by '/' or '\' (UTF-8); "" = the root
  int partition = 0;       // hard disks: 1-16, 0 = the first MS-DOS partition
  bool writable = false;
};

class ImageFolder : public DosFolder {
 public:
  // Opens the image file and checks its container, volume, file system and
  // folder; nullptr with a message naming the image.
  static std::shared_ptr<ImageFolder> open(const DiskSpec& spec, std::string& error);
  // The same over bytes in memory (a written change stays in memory).
  static std::shared_ptr<ImageFolder> openBytes(std::vector<uint8_t> bytes, const DiskSpec& spec,
                                                std::string& error);

  std::vector<DosEntry> list() override;
  std::unique_ptr<DosFile> open(const std::string& name, int mode) override;
  std::unique_ptr<DosFile> create(const std::string& name) override;
  int remove(const std::string& name) override;
  int rename(const std::string& from, const std::string& to) override;

  // "d88 floppy image, the whole disk, FAT12"
  std::string description() const;
  // Why the last operation failed ("" when it did not).
  const std::string& lastError() const { return lastError_; }
  // Every byte of the image as the file system now stands.
  std::vector<uint8_t> bytes() const;
  // Tests: the next write-out stops after that many bytes, as a killed
  // process would stop it.
  void stopNextWriteOutAfter(long long bytes) { stopAfter_ = bytes; }

  // Used by the folder's open files: a file's bytes stored and written out.
  bool store(const std::string& shortName, const std::vector<uint8_t>& bytes);
  // A complete change reaches the image file when the file system is
  // whole; else it is undone. false when it does not stand.
  bool flush();

 private:
  explicit ImageFolder(std::unique_ptr<ImageSource> source) : bytes_(std::move(source)) {}
  bool start(const DiskSpec& spec, std::string& error);
  // A step of a change that failed is undone in memory, back to what the
  // image file holds; returns `ok`.
  bool settle(bool ok);

  ImageBytes bytes_;
  DiskLayout layout_;
  VolumePlace place_;
  std::unique_ptr<DiskVolume> volume_;
  FatFileSystem fs_;
  uint32_t folder_ = FatFileSystem::rootFolder;
  bool writable_ = false;
  std::string path_;  // "" for an image in memory
  unsigned mode_ = 0644;
  long long stopAfter_ = -1;
  std::string lastError_;
};

}  // namespace pc98
