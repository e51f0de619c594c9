/*
 * Recognises the container of a disk image and works out its geometry and where its sectors lie.
 * readDiskLayout tries the formats with a header first, from the most certain mark to the least,
 * and falls back on the exact file size for raw dumps. The nhd and fdi/hdi readers fill the layout
 * from the header and share linearLayout, which checks it against the file and sets sectorCount.
 * Afterwards sectorOffset turns a sector number into a byte offset in the image.
 */
#include "machine/dos/image_layout.hpp"

#include <cstring>

#include "machine/dos/little_endian.hpp"

namespace pc98 {

namespace {

struct RawFloppy {
  uint64_t bytes;
  uint32_t cylinders, heads, sectorsPerTrack, sectorBytes;
};
// Each size is the product of its geometry and occurs once, so the size alone picks the row: 77 *
// 2 * 8 * 1024 = 1261568.
constexpr RawFloppy RawFloppies[] = {
    {1261568, 77, 2, 8, 1024},  // 2HD, 1.25 MB
    {1228800, 80, 2, 15, 512},  // 2HC, 1.2 MB
    {1474560, 80, 2, 18, 512},  // 1.44 MB
    {737280, 80, 2, 9, 512},    // 2DD, 720 KB
    {655360, 80, 2, 8, 512},    // 2DD, 640 KB
};

constexpr char nhdSignature[] = "T98HDDIMAGE.R0";  // with its NUL: 15 bytes
constexpr uint64_t nhdHeaderBytes = 0x120;
// Counted in bytes: eight 32-bit fields, the last one read at offset 28.
constexpr uint64_t fdiHeaderWords = 32;
constexpr uint64_t d88HeaderBytes = 0x2B0;

bool plausibleSectorBytes(uint32_t n) {
  return n == 128 || n == 256 || n == 512 || n == 1024 || n == 2048;
}

std::string cutShort(const char* what, uint64_t promised, uint64_t held) {
  return std::string(what) + " is cut short: its header promises " + std::to_string(promised) +
         " bytes, the file holds " + std::to_string(held);
}

// The geometry and data of a linear image; false when it does not add up.
bool linearLayout(DiskLayout& l, uint64_t dataBytes, uint64_t imageBytes, const char* what,
                  std::string& error) {
  if (!plausibleSectorBytes(l.sectorBytes) || l.cylinders == 0 || l.heads == 0 ||
      l.sectorsPerTrack == 0 || l.heads > 255 || l.sectorsPerTrack > 255) {
    error = std::string(what) + " header gives no disk geometry it could hold";
    return false;
  }
  // With the limits checked above, the product with the sector size stays below 2^59 and cannot
  // overflow. Data beyond the geometry is accepted but not counted as sectors.
  const uint64_t sectors = uint64_t(l.cylinders) * l.heads * l.sectorsPerTrack;
  if (sectors * l.sectorBytes > dataBytes) {
    error = std::string(what) + " header's geometry is larger than its data";
    return false;
  }
  // The offset is compared first so that the subtraction cannot wrap below zero.
  if (l.dataOffset > imageBytes || dataBytes > imageBytes - l.dataOffset) {
    error = cutShort(what, l.dataOffset + dataBytes, imageBytes);
    return false;
  }
  l.sectorCount = sectors;
  return true;
}

bool readNhd(const ImageSource& image, DiskLayout& l, std::string& error) {
  uint8_t h[nhdHeaderBytes];
  if (!image.read(0, h, sizeof h)) {
    error = cutShort("the nhd image", nhdHeaderBytes, image.size());
    return false;
  }
  l = {};
  l.kind = ImageNhd;
  l.hardDisk = true;
  l.dataOffset = le32(h + 0x110);
  l.cylinders = le32(h + 0x114);
  l.heads = le16(h + 0x118);
  l.sectorsPerTrack = le16(h + 0x11A);
  l.sectorBytes = le16(h + 0x11C);
  if (l.dataOffset < nhdHeaderBytes) {
    error = "the nhd image's header size is smaller than its header";
    return false;
  }
  // This may wrap for absurd header values, but linearLayout refuses those by their geometry
  // before it uses the product.
  const uint64_t data = uint64_t(l.cylinders) * l.heads * l.sectorsPerTrack * l.sectorBytes;
  return linearLayout(l, data, image.size(), "the nhd image", error);
}

// There is no signature, so several fields must be plausible together. An all-zero file fails on
// its header size of 0 and can still be taken as a raw dump.
bool looksLikeFdi(const uint8_t* h, uint64_t imageBytes) {
  return le32(h) == 0 && le32(h + 8) >= fdiHeaderWords && le32(h + 8) <= imageBytes &&
         plausibleSectorBytes(le32(h + 16)) && le32(h + 12) > 0;
}

bool readFdi(const uint8_t* h, uint64_t imageBytes, DiskLayout& l, std::string& error) {
  l = {};
  l.dataOffset = le32(h + 8);
  l.sectorBytes = le32(h + 16);
  l.sectorsPerTrack = le32(h + 20);
  l.heads = le32(h + 24);
  l.cylinders = le32(h + 28);
  const uint64_t data = le32(h + 12);
  // The floppy and the hard-disk headers are laid out alike: the geometry
  // tells them apart.
  l.hardDisk = !(l.heads <= 2 && l.cylinders <= 90 && data <= 2 * 1024 * 1024);
  l.kind = l.hardDisk ? ImageHdi : ImageFdi;
  return linearLayout(l, data, imageBytes, l.hardDisk ? "the hdi image" : "the fdi image", error);
}

// The first track must start right behind the header, whose track table begins at 0x20: 164
// entries of four bytes end at 0x2B0, 160 at 0x2A0.
bool looksLikeD88(const uint8_t* h) {
  const uint8_t media = h[0x1B];
  const uint32_t first = le32(h + 0x20);
  return le32(h + 0x1C) >= d88HeaderBytes - 0x10 &&
         (media == 0x00 || media == 0x10 || media == 0x20 || media == 0x30 || media == 0x40) &&
         (h[0x1A] == 0x00 || h[0x1A] == 0x10) && (first == 0x2B0 || first == 0x2A0);
}

}  // namespace

uint64_t DiskLayout::sectorOffset(uint64_t index) const {
  if (index >= sectorCount) return noSector;
  // Sectors that do not lie in one even run have their offsets listed one by one, and that list
  // takes precedence over the calculation below.
  if (!sectorOffsets.empty()) return sectorOffsets[size_t(index)];
  return dataOffset + index * sectorBytes;
}

const char* imageKindName(ImageKind kind) {
  switch (kind) {
    case ImageRaw:
      return "raw floppy image";
    case ImageD88:
      return "d88 floppy image";
    case ImageFdi:
      return "fdi floppy image";
    case ImageHdi:
      return "hdi hard-disk image";
    case ImageNhd:
      return "nhd hard-disk image";
  }
  return "image";
}

bool readDiskLayout(const ImageSource& image, DiskLayout& layout, std::string& error) {
  uint8_t h[d88HeaderBytes] = {};
  const uint64_t size = image.size();
  // Smaller files fill only part of the zeroed buffer, so each test below first asks whether
  // enough bytes were read.
  const size_t have = size_t(size < sizeof h ? size : sizeof h);
  if (!image.read(0, h, have)) {
    error = "cannot read the image";
    return false;
  }
  if (have >= sizeof nhdSignature && std::memcmp(h, nhdSignature, sizeof nhdSignature) == 0) {
    return readNhd(image, layout, error);
  }
  if (have == d88HeaderBytes && looksLikeD88(h)) return readD88Layout(image, layout, error);
  if (have >= fdiHeaderWords && looksLikeFdi(h, size)) return readFdi(h, size, layout, error);
  // Only the size is compared, so this comes after the header checks; whether a file system is
  // inside is not decided here.
  for (const RawFloppy& f : RawFloppies) {
    if (size != f.bytes) continue;
    layout = {};
    layout.kind = ImageRaw;
    layout.cylinders = f.cylinders;
    layout.heads = f.heads;
    layout.sectorsPerTrack = f.sectorsPerTrack;
    layout.sectorBytes = f.sectorBytes;
    layout.sectorCount = uint64_t(f.cylinders) * f.heads * f.sectorsPerTrack;
    return true;
  }
  error =
      "not a disk image of a kind this program reads (raw floppy dumps of 640 KB, 720 KB, "
      "1.2 MB, 1.25 MB or 1.44 MB; d88, d98, 88d, fdi, hdi, nhd)";
  return false;
}

}  // namespace pc98
