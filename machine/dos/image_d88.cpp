// The d88 container (also named .d98 and .88d): a header with the offset
// of each track, each track a run of sectors with a header of their own.
// Track t is cylinder t / 2, head t % 2; a sector's place in its track is
// its R number (1 to the sectors a track), whatever order the track holds
// the sectors in. Sectors of another size than the first sector of the
// disk, and sectors a track lacks, are no part of the disk (noSector).
#include "machine/dos/image_layout.hpp"
#include "machine/dos/little_endian.hpp"

namespace pc98 {

namespace {

constexpr uint64_t headerBytes = 0x2B0;
constexpr int trackSlots = 164;
constexpr uint64_t sectorHeaderBytes = 16;
constexpr uint8_t writeProtectFlag = 0x10;  // header byte 0x1A

struct SectorHeader {
  uint8_t c, h, r, n;
  uint16_t sectorsInTrack;
  uint16_t dataBytes;
};

bool readSectorHeader(const ImageSource& image, uint64_t at, uint64_t end, SectorHeader& s) {
  uint8_t b[sectorHeaderBytes];
  if (at > end || end - at < sectorHeaderBytes || !image.read(at, b, sizeof b)) return false;
  s = {b[0], b[1], b[2], b[3], le16(b + 4), le16(b + 0x0E)};
  return true;
}

std::string trackMessage(int track, const char* what) {
  return "the d88 image's track " + std::to_string(track) + " " + what;
}

}  // namespace

bool readD88Layout(const ImageSource& image, DiskLayout& l, std::string& error) {
  uint8_t h[headerBytes];
  if (!image.read(0, h, sizeof h)) {
    error = "the d88 image is shorter than its header";
    return false;
  }
  const uint64_t diskBytes = le32(h + 0x1C);
  if (diskBytes > image.size()) {
    error = "the d88 image is cut short: its header promises " + std::to_string(diskBytes) +
            " bytes, the file holds " + std::to_string(image.size());
    return false;
  }
  uint64_t tracks[trackSlots];
  int trackCount = 0;
  for (int t = 0; t < trackSlots; ++t) {
    tracks[t] = le32(h + 0x20 + 4 * t);
    if (tracks[t] == 0) continue;
    if (tracks[t] < 0x2A0 || tracks[t] >= diskBytes) {
      error = trackMessage(t, "lies outside the disk");
      return false;
    }
    trackCount = t + 1;
  }
  SectorHeader first;
  if (trackCount == 0 || tracks[0] == 0 || !readSectorHeader(image, tracks[0], diskBytes, first) ||
      first.n > 4 || first.sectorsInTrack == 0) {
    error = "the d88 image has no readable first track";
    return false;
  }
  l = {};
  l.kind = ImageD88;
  l.writeProtected = h[0x1A] == writeProtectFlag;
  l.sectorBytes = 128u << first.n;
  l.sectorsPerTrack = first.sectorsInTrack;
  l.heads = 2;
  l.cylinders = uint32_t(trackCount + 1) / 2;
  l.sectorCount = uint64_t(trackCount) * l.sectorsPerTrack;
  l.sectorOffsets.assign(size_t(l.sectorCount), noSector);
  for (int t = 0; t < trackCount; ++t) {
    if (tracks[t] == 0) continue;
    uint64_t at = tracks[t];
    SectorHeader s;
    if (!readSectorHeader(image, at, diskBytes, s)) {
      error = trackMessage(t, "runs past the end of the disk");
      return false;
    }
    const int count = s.sectorsInTrack;
    for (int i = 0; i < count; ++i) {
      if (!readSectorHeader(image, at, diskBytes, s) ||
          s.dataBytes > diskBytes - at - sectorHeaderBytes) {
        error = trackMessage(t, "runs past the end of the disk");
        return false;
      }
      const uint64_t data = at + sectorHeaderBytes;
      if (s.n == first.n && s.dataBytes >= l.sectorBytes && s.r >= 1 && s.r <= l.sectorsPerTrack) {
        l.sectorOffsets[size_t(uint64_t(t) * l.sectorsPerTrack + s.r - 1)] = data;
      }
      at = data + s.dataBytes;
    }
  }
  return true;
}

}  // namespace pc98
