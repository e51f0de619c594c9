// Small disk images for tests, in every container the DOS services read:
// the FAT file system made by mkfs.fat and filled by mcopy (dosfstools and
// mtools), the container's header written here from its layout. Files may
// have any bytes for names (Shift-JIS, a crafted control byte): such a file
// is copied under a stand-in ASCII name whose directory entry is then
// given the very bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc98::testing {

enum DiskFormat : int {
  Raw2hd,    // 1.25 MB, 1,024-byte sectors
  Raw144,    // 1.44 MB
  Raw720,    // 720 KB
  Raw640,    // 640 KB
  D88Of2hd,  // the 2HD disk in a d88, sectors of each track stored in reverse order
  FdiOf2hd,  // the 2HD disk behind a 4,096-byte fdi header
  Hdi,       // a hard disk (512-byte sectors, 8 heads, 17 sectors a track), FAT16 partition
  Nhd,       // the same hard disk behind a 512-byte nhd header
};

struct DiskFile {
  std::string name;  // Shift-JIS bytes, 8.3
  std::string bytes;
  std::string folder = "";  // "" = the root, else one folder of the root (ASCII)
};

struct DiskFormatInfo {
  DiskFormat format;
  const char* name;       // for messages
  const char* extension;  // ".hdm", ".d88", ...
};
extern const DiskFormatInfo DiskFormats[8];

// The image's bytes; the test fails (and an empty image comes back) when
// mkfs.fat or mcopy fail.
std::vector<uint8_t> makeDiskImage(DiskFormat format, const std::vector<DiskFile>& files);

// Where the FAT volume lies in an image of the format (for mcopy's
// "-i FILE@@OFFSET"); d88 has no single place.
uint64_t volumeOffset(DiskFormat format);

// The raw FAT volume of each format before it goes into its container.
std::vector<uint8_t> makeFatVolume(DiskFormat format, const std::vector<DiskFile>& files);

// Runs a shell command; its exit status.
int shell(const std::string& command);

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The files of a FAT image (at `offset`) as mcopy reads them: name (as
// stored, Shift-JIS) to bytes; "" for a file mcopy cannot read.
std::string mcopyRead(const std::string& imagePath, uint64_t offset, const std::string& dosName);

}  // namespace pc98::testing
