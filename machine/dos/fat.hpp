// The FAT12 and FAT16 file systems of MS-DOS disks, read and written over
// one volume.
//
// The boot sector's BIOS parameter block (at byte 11) gives the layout:
//   11 bytes a sector (16)   13 sectors a cluster (8)   14 reserved sectors (16)
//   16 FAT copies (8)        17 root entries (16)       19 sectors, if < 65536 (16)
//   21 media byte (8)        22 sectors a FAT (16)      32 sectors (32)
// then come the reserved sectors, the FAT copies, the root directory and the
// clusters, numbered from 2. A FAT holds an entry per cluster (12 bits,
// two packed in three bytes, below 4,085 clusters; else 16): 0 free, the
// next cluster of the chain, or the end (0xFF8 / 0xFFF8 and above). Old
// 2HD floppies without a parameter block are known by the media byte that
// begins their FAT.
//
// A directory entry is 32 bytes: the name (8 + 3 bytes, space padded; a
// first byte 0x00 ends the directory, 0xE5 marks a deleted entry, 0x05
// stands for a first byte 0xE5), the attributes (11), the time (22), the
// date (24), the first cluster (26) and the size (28). Names are Shift-JIS
// bytes as DOS stores them: ASCII letters in upper case.
//
// Every walk is bounded: a chain that runs in a circle, leaves the clusters
// of the disk or meets a free cluster is a damaged file system, told with
// a message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/dos/dos_names.hpp"
#include "machine/dos/image_volume.hpp"

namespace pc98 {

struct FatEntry {
  uint8_t raw[32] = {};
  uint64_t offset = 0;  // where the entry lies in the volume

  std::string name() const;  // "BASE.EXT", Shift-JIS bytes, first byte 0x05 given back as 0xE5
  uint8_t attributes() const { return raw[11]; }
  uint16_t time() const { return uint16_t(raw[22] | raw[23] << 8); }
  uint16_t date() const { return uint16_t(raw[24] | raw[25] << 8); }
  uint32_t firstCluster() const { return uint32_t(raw[26] | raw[27] << 8); }
  uint32_t size() const;
  bool isFolder() const { return raw[11] & 0x10; }
  bool isLabel() const { return (raw[11] & 0x08) && raw[11] != 0x0F; }
  bool isLongNamePart() const { return raw[11] == 0x0F; }
};

class FatFileSystem {
 public:
  static constexpr uint32_t rootFolder = 0;  // the root directory, as a "cluster"

  // Reads the parameter block and the first FAT; false with a message.
  bool mount(DiskVolume& volume, std::string& error);
  bool fat16() const { return fat16_; }
  uint32_t clusterBytes() const { return clusterBytes_; }
  uint32_t clusterCount() const { return clusterCount_; }
  // Whether every FAT copy holds the same bytes as the first.
  bool fatCopiesAgree(std::string& error) const;

  // The folder at `path` (Shift-JIS names from the root), as a cluster.
  bool findFolder(const std::vector<std::string>& path, uint32_t& folder, std::string& error) const;
  // Every entry in use of a folder (deleted ones and the end left out).
  bool listFolder(uint32_t folder, std::vector<FatEntry>& entries, std::string& error) const;
  // The entry of a file or folder named so (by its 11-byte form), or false.
  bool findEntry(uint32_t folder, const std::string& shortName, FatEntry& entry,
                 std::string& error) const;
  bool readFile(const FatEntry& entry, std::vector<uint8_t>& bytes, std::string& error) const;

  // Creates or replaces the file `shortName` of `folder` with `bytes`.
  // Nothing is changed when the disk or the root directory is full, or the
  // file is read-only or a folder.
  bool writeFile(uint32_t folder, const std::string& shortName, const std::vector<uint8_t>& bytes,
                 uint16_t time, uint16_t date, std::string& error);
  // A file of the new name is removed first.
  bool rename(uint32_t folder, const std::string& from, const std::string& to, std::string& error);
  bool remove(uint32_t folder, const std::string& shortName, std::string& error);

  // The whole check made before an image is written out and when it is
  // opened: every chain of the folder's entries ends within the disk,
  // runs in no circle, holds the entry's bytes and shares no cluster with
  // another entry; with `copies`, the FAT copies agree as well.
  bool check(uint32_t folder, bool copies, std::string& error) const;

 private:
  bool chain(uint32_t first, std::vector<uint32_t>& clusters, std::string& error) const;
  bool folderEntries(uint32_t folder, std::vector<FatEntry>& entries, bool withFree,
                     std::string& error) const;
  uint64_t clusterOffset(uint32_t cluster) const;
  uint32_t next(uint32_t cluster) const { return fat_[cluster]; }
  bool setNext(uint32_t cluster, uint32_t value);
  bool isEnd(uint32_t value) const { return value >= (fat16_ ? 0xFFF8u : 0xFF8u); }
  bool freeChain(uint32_t first);
  bool allocate(size_t count, std::vector<uint32_t>& clusters) const;
  bool writeChain(const std::vector<uint32_t>& clusters, const std::vector<uint8_t>& bytes);
  bool freeSlot(uint32_t folder, uint64_t& offset, std::string& error);

  DiskVolume* volume_ = nullptr;
  bool fat16_ = false;
  uint32_t sectorBytes_ = 0;
  uint32_t clusterBytes_ = 0;
  uint32_t fatCount_ = 0;
  uint64_t fatOffset_ = 0;   // bytes: the first FAT
  uint64_t fatBytes_ = 0;    // bytes of one FAT copy
  uint64_t rootOffset_ = 0;  // bytes: the root directory
  uint32_t rootEntries_ = 0;
  uint64_t dataOffset_ = 0;    // bytes: cluster 2
  uint32_t clusterCount_ = 0;  // clusters 2 .. clusterCount_ + 1 lie on the disk
  std::vector<uint32_t> fat_;  // the first FAT, an entry per cluster
};

}  // namespace pc98
