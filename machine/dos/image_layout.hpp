// Where a disk's sectors lie inside its image file, for each container the
// PC-98 emulators write, told from the image's contents:
//
//   raw      a plain dump of the sectors, told by its size alone:
//            1,261,568 bytes  2HD, 77 cylinders x 2 heads x 8 sectors of 1,024
//            1,228,800        2HC, 80 x 2 x 15 of 512
//            1,474,560        1.44 MB, 80 x 2 x 18 of 512
//              737,280        720 KB, 80 x 2 x 9 of 512
//              655,360        640 KB, 80 x 2 x 8 of 512
//   d88      a 688-byte header (name, write protection, media, disk size,
//            164 track offsets), each track a run of sectors, each sector a
//            16-byte header (C, H, R, N, sectors in the track, density,
//            deleted mark, status, data size) and its data
//   fdi/hdi  a header of 32-bit words: 0, the drive type, the header size
//            (4,096), the data size, the sector size, sectors a track,
//            heads, cylinders; then the sectors
//   nhd      "T98HDDIMAGE.R0" and a comment, then at 0x110 the header size
//            (512), cylinders (32 bits), heads, sectors a track and the
//            sector size (16 bits each); then the sectors
//
// Every number is little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/dos/image_bytes.hpp"

namespace pc98 {

enum ImageKind : int { ImageRaw, ImageD88, ImageFdi, ImageHdi, ImageNhd };

constexpr uint64_t noSector = ~uint64_t(0);

struct DiskLayout {
  ImageKind kind = ImageRaw;
  bool hardDisk = false;        // a PC-98 partition table is looked for
  bool writeProtected = false;  // d88: the header's write-protect flag (byte 0x1A = 0x10) is set
  uint32_t sectorBytes = 0;     // bytes a sector
  uint32_t cylinders = 0;
  uint32_t heads = 0;
  uint32_t sectorsPerTrack = 0;
  uint64_t sectorCount = 0;             // sectors of the disk, in track order
  uint64_t dataOffset = 0;              // a linear image: where sector 0 lies
  std::vector<uint64_t> sectorOffsets;  // d88: each sector's data, or noSector

  // Where sector `index` lies in the image, or noSector.
  uint64_t sectorOffset(uint64_t index) const;
};

const char* imageKindName(ImageKind kind);

// Tells the container and its geometry; false with a message for an image
// that is none of them or whose header does not fit its size.
bool readDiskLayout(const ImageSource& image, DiskLayout& layout, std::string& error);

// The d88 reader alone (image_d88.cpp); `layout` is filled when it returns true.
bool readD88Layout(const ImageSource& image, DiskLayout& layout, std::string& error);

}  // namespace pc98
