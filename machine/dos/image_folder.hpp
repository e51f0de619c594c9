// A folder of the FAT file system inside a disk image, served to the DOS
// services as the current directory.
//
// The image is read-only unless it is opened writable; then every change
// that leaves the file system whole again (a file committed or closed, a
// rename, a removal) is one transaction on the image file: its lock taken
// (ImageLock), the image read again if another writer changed it since it
// was last read, the change made on the image as it now is, the file
// system checked (the FAT copies agree, every entry of the folder has its
// clusters), the whole image written as a new file beside the old one and
// renamed over it, the lock released. A change that fails, or a write-out
// that fails, is undone in memory; the image file keeps its old bytes.
//
// An image file its owner may not write, and a d88 image whose
// write-protect flag is set, are never written, whatever the folder
// allows. A file made by createTemporary (a save's file beside its song)
// stays in memory until it is renamed: the file and the rename reach the
// image as one change, so that a save killed at any moment leaves the old
// song or the new one and nothing else.
//
// Reads (the list, opening a file) see the image as it is now: a file a
// writer replaced or changed meanwhile is read again first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos/fat.hpp"
#include "machine/dos/folder.hpp"
#include "machine/dos/image_bytes.hpp"
#include "machine/dos/image_layout.hpp"
#include "machine/dos/image_volume.hpp"

namespace pc98 {

// Where the songs of a disk are: the image file, the volume on it and the
// folder inside, and whether they may be written.
struct DiskLocation {
  std::string image;   // host path of the image file
  std::string folder;  // the folder inside, names split by '/' or '\' (UTF-8); "" = the root
  int partition = 0;   // hard disks: 1-16, 0 = the first MS-DOS partition
  bool writable = false;
};

class ImageFolder : public DosFolder {
 public:
  // Opens the image file and checks its container, volume, file system and
  // folder; nullptr with a message naming the image.
  static std::shared_ptr<ImageFolder> open(const DiskLocation& where, std::string& error);
  // The same over bytes in memory (a written change stays in memory).
  static std::shared_ptr<ImageFolder> openBytes(std::vector<uint8_t> bytes,
                                                const DiskLocation& where, std::string& error);
  ~ImageFolder() override;

  std::vector<DosEntry> list() override;
  std::unique_ptr<DosFile> open(const std::string& name, int mode) override;
  std::unique_ptr<DosFile> create(const std::string& name) override;
  std::unique_ptr<DosFile> createTemporary(const std::string& name) override;
  int remove(const std::string& name) override;
  int rename(const std::string& from, const std::string& to) override;

  // "d88 floppy image, the whole disk, FAT12"
  std::string description() const;
  // Whether the folder was opened for writing.
  bool writable() const { return writable_; }
  // Why the last operation failed ("" when it did not).
  const std::string& lastError() const { return lastError_; }
  // Told each change that is refused or fails, with the image's name and
  // why (the user's terminal, say).
  void tellFailures(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }
  // Every byte of the image as the file system now stands.
  std::vector<uint8_t> bytes() const;
  // Tests: the next write-out stops after that many bytes, as a killed
  // process would stop it.
  void stopNextWriteOutAfter(long long bytes) { stopAfter_ = bytes; }

  // Used by the folder's open files: a file's bytes stored in one change,
  // false when it does not stand; a temporary file's bytes kept.
  bool store(const std::string& shortName, const std::vector<uint8_t>& bytes);
  void keepTemporary(const std::string& shortName, const std::vector<uint8_t>& bytes);

 private:
  // The image as last read: its bytes and what stands on them.
  struct Served;
  struct Temporary {
    std::string sjisName;
    std::vector<uint8_t> bytes;
    uint16_t time = 0, date = 0;
  };
  ImageFolder();
  static std::unique_ptr<Served> serve(std::unique_ptr<ImageSource> source,
                                       const DiskLocation& where, std::string& error);
  // Reads the image again when its file is no longer the one last read
  // (under `lock` when given, else under a shared lock of its own).
  bool refresh(const ImageLock* lock, std::string& error);
  // One change of the file system, made as one transaction on the image
  // file; false (undone, told) when it is refused or does not stand.
  bool change(const std::function<bool(FatFileSystem&, uint32_t, std::string&)>& step);
  // Why a change of the image is refused now, or "".
  std::string refusal(const ImageFileState* file) const;
  bool failed(const std::string& why);
  const Temporary* temporary(const std::string& name, std::string* shortName = nullptr) const;

  std::unique_ptr<Served> served_;
  DiskLocation where_;
  bool writable_ = false;
  std::string path_;                              // "" for an image in memory
  std::string shownName_;                         // the image as messages name it
  ImageFileState file_;                           // the image file as last read or written
  std::map<std::string, Temporary> temporaries_;  // by 11-byte name
  long long stopAfter_ = -1;
  std::string lastError_;
  std::function<void(const std::string&)> tell_;
};

}  // namespace pc98
