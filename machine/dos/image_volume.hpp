// One volume of a disk image: the floppy as a whole, or a partition of a
// PC-98 hard disk. Its bytes are counted from the volume's first sector and
// mapped through the disk's layout into the image.
//
// A PC-98 hard disk holds its boot loader in the first 512 bytes and the
// partition table in the next 512: up to 16 entries of 32 bytes,
//   0     mid: bit 7 bootable, 0x20 (low 7 bits) an MS-DOS partition
//   1     sid: bit 7 active, the kind of file system in the low bits
//   2..7  unused here (the boot loader's place)
//   8     first sector, 9 first head, 10..11 first cylinder
//   12    last sector, 13 last head, 14..15 last cylinder
//   16..31 the name, padded with spaces
// The first sector of a partition is (cylinder x heads + head) x sectors a
// track + sector, with the geometry of the disk's image header.
#pragma once

#include <cstdint>
#include <string>

#include "machine/dos/image_bytes.hpp"
#include "machine/dos/image_layout.hpp"

namespace pc98 {

class DiskVolume {
 public:
  DiskVolume(ImageBytes& image, const DiskLayout& layout, uint64_t firstSector, uint64_t sectors)
      : image_(image), layout_(layout), first_(firstSector), sectors_(sectors) {}
  uint64_t size() const { return sectors_ * layout_.sectorBytes; }
  // false for bytes past the volume or in a sector the image lacks.
  bool read(uint64_t offset, uint8_t* out, size_t count) const;
  bool write(uint64_t offset, const uint8_t* in, size_t count);

 private:
  template <typename Step>
  bool eachSector(uint64_t offset, size_t count, Step step) const;
  ImageBytes& image_;
  const DiskLayout& layout_;
  uint64_t first_;
  uint64_t sectors_;
};

struct VolumePlace {
  uint64_t firstSector = 0;
  uint64_t sectors = 0;
  std::string description;  // "partition 1 (MS-DOS 5.0)" or "the whole disk"
};

// The volume to serve: a floppy's whole disk; on a hard disk the partition
// `partition` (1-16, counting the table's entries) or, when 0, the first
// MS-DOS partition; a hard disk without a table whose first sector is a
// boot sector is taken whole. false with a message.
bool findVolume(ImageBytes& image, const DiskLayout& layout, int partition, VolumePlace& place,
                std::string& error);

}  // namespace pc98
