#include "machine/dos/image_volume.hpp"

#include <algorithm>
#include <cstring>

#include "machine/dos/little_endian.hpp"

namespace pc98 {

namespace {

constexpr uint64_t tableOffset = 512;
constexpr int tableEntries = 16;
constexpr int entryBytes = 32;
constexpr uint8_t midDos = 0x20;

bool powerOfTwo(unsigned v) { return v && !(v & (v - 1)); }

// A boot sector with a BIOS parameter block: a jump, then a sector size,
// a cluster size, reserved sectors, FAT copies and a media byte that a FAT
// volume can have (which a hard disk's boot loader hardly has all of).
bool looksLikeBootSector(const uint8_t* s) {
  const uint16_t bytes = le16(s + 11);
  return (s[0] == 0xEB || s[0] == 0xE9) && bytes >= 128 && bytes <= 4096 && powerOfTwo(bytes) &&
         powerOfTwo(s[13]) && le16(s + 14) >= 1 && s[16] >= 1 && s[16] <= 4 && s[21] >= 0xF0;
}

std::string partitionName(const uint8_t* e) {
  std::string name(reinterpret_cast<const char*>(e + 16), 16);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return name;
}

// The sectors a table entry gives, first and last, counted from the
// disk's first sector.
struct PartitionSpan {
  uint64_t first, last;
};
PartitionSpan spanOf(const uint8_t* e, uint64_t heads, uint64_t sectorsPerTrack) {
  return {(uint64_t(le16(e + 10)) * heads + e[9]) * sectorsPerTrack + e[8],
          (uint64_t(le16(e + 14)) * heads + e[13]) * sectorsPerTrack + e[12]};
}

}  // namespace

template <typename Step>
bool DiskVolume::eachSector(uint64_t offset, size_t count, Step step) const {
  if (offset > size() || count > size() - offset) return false;
  const uint32_t bytes = layout_.sectorBytes;
  while (count > 0) {
    const uint64_t sector = first_ + offset / bytes;
    const size_t within = size_t(offset % bytes);
    const size_t n = std::min<size_t>(count, bytes - within);
    const uint64_t at = layout_.sectorOffset(sector);
    if (at == noSector || !step(at + within, n)) return false;
    offset += n;
    count -= n;
  }
  return true;
}

bool DiskVolume::read(uint64_t offset, uint8_t* out, size_t count) const {
  return eachSector(offset, count, [&](uint64_t at, size_t n) {
    if (!image_.read(at, out, n)) return false;
    out += n;
    return true;
  });
}

bool DiskVolume::write(uint64_t offset, const uint8_t* in, size_t count) {
  return eachSector(offset, count, [&](uint64_t at, size_t n) {
    if (!image_.write(at, in, n)) return false;
    in += n;
    return true;
  });
}

bool findVolume(ImageBytes& image, const DiskLayout& layout, int partition, VolumePlace& place,
                std::string& error) {
  DiskVolume disk(image, layout, 0, layout.sectorCount);
  uint8_t boot[512] = {};
  if (!disk.read(0, boot, sizeof boot)) {
    error = "the disk's first sector cannot be read";
    return false;
  }
  // A floppy is one volume; so is a disk formatted without a partition
  // table. An image whose header says floppy but whose first sector holds
  // no file system may still be a small hard disk: its table is read.
  const bool bootSector = looksLikeBootSector(boot);
  if (partition == 0 && bootSector && !layout.hardDisk) {
    place = {0, layout.sectorCount, "the whole disk"};
    return true;
  }
  uint8_t table[tableEntries * entryBytes];
  if (!disk.read(tableOffset, table, sizeof table)) {
    error = "the hard disk's partition table cannot be read";
    return false;
  }
  int chosen = -1;
  int used = 0;
  for (int i = 0; i < tableEntries; ++i) {
    const uint8_t* e = table + i * entryBytes;
    if (e[0] == 0 && e[1] == 0) continue;
    ++used;
    if (partition ? i + 1 == partition : (e[0] & 0x7F) == midDos) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0 && partition == 0 && (bootSector || !layout.hardDisk)) {
    // A hard disk formatted without a table, or a floppy without a
    // parameter block.
    place = {0, layout.sectorCount, "the whole disk"};
    return true;
  }
  if (chosen < 0) {
    error = partition ? "the disk has no partition " + std::to_string(partition) +
                            " (its table holds " + std::to_string(used) + ")"
                      : "the hard disk has no MS-DOS partition";
    return false;
  }
  const uint8_t* e = table + chosen * entryBytes;
  const uint64_t heads = layout.heads, spt = layout.sectorsPerTrack;
  const PartitionSpan span = spanOf(e, heads, spt);
  const std::string told = "partition " + std::to_string(chosen + 1);
  // A partition begins after the boot loader and the table.
  if (span.first >= layout.sectorCount ||
      span.first * layout.sectorBytes < tableOffset + sizeof table) {
    error = told + " lies outside the disk";
    return false;
  }
  if (span.last < span.first) {
    error = told + " is damaged: its first sector lies past its last";
    return false;
  }
  // The end of a partition is often given as the last sector of its last
  // cylinder; the volume is taken to that cylinder's end, within the disk
  // and before any partition that begins after it.
  uint64_t end = (uint64_t(le16(e + 14)) + 1) * heads * spt;
  if (end > layout.sectorCount) end = layout.sectorCount;
  for (int i = 0; i < tableEntries; ++i) {
    const uint8_t* o = table + i * entryBytes;
    if (i == chosen || (o[0] == 0 && o[1] == 0)) continue;
    const PartitionSpan other = spanOf(o, heads, spt);
    if (other.first <= span.last && span.first <= other.last) {
      error = told + " is damaged: it runs into partition " + std::to_string(i + 1);
      return false;
    }
    if (other.first > span.last && other.first < end) end = other.first;
  }
  place = {span.first, end - span.first,
           "partition " + std::to_string(chosen + 1) + " (" + partitionName(e) + ")"};
  return true;
}

}  // namespace pc98
