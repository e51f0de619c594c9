/*
 * Turns a list of timed register writes into the bytes of a VGM file. The header is reserved as
 * zeros first, the commands and the GD3 tag are appended behind it, and the offsets and sample
 * total are patched in once known. Times become absolute sample positions, and only their
 * differences are written as waits.
 */
#include "tools/export/vgm_writer.hpp"

#include <algorithm>
#include <cstring>

#include "machine/utf8.hpp"

namespace songtools {

namespace {

constexpr uint32_t vgmVersion = 0x151;
constexpr size_t headerBytes = 0x80;

constexpr uint8_t commandYm2203 = 0x55;
constexpr uint8_t commandWait = 0x61;
constexpr uint8_t commandWait735 = 0x62;
constexpr uint8_t commandWait882 = 0x63;
constexpr uint8_t commandEnd = 0x66;
constexpr uint8_t commandWaitShort = 0x70;  // + n - 1: n samples, 1..16

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Loops only past 65,535 samples: 65,536 becomes a full 0x61 wait, then 0x70 for the one left.
// Zero writes nothing.
void putWait(std::vector<uint8_t>& out, uint32_t samples) {
  while (samples > 0) {
    if (samples <= 16) {
      out.push_back(uint8_t(commandWaitShort + samples - 1));
      return;
    }
    if (samples == 735 || samples == 882) {
      out.push_back(samples == 735 ? commandWait735 : commandWait882);
      return;
    }
    const uint32_t n = std::min<uint32_t>(samples, 65535);
    out.insert(out.end(), {commandWait, uint8_t(n), uint8_t(n >> 8)});
    samples -= n;
  }
}

}  // namespace

// Overwrites in place and never grows the vector, so all four bytes must already exist.
void put32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> vgmFile(const VgmSong& song) {
  std::vector<uint8_t> out(headerBytes, 0);
  std::memcpy(out.data(), "Vgm ", 4);
  put32At(out, 0x08, vgmVersion);
  put32At(out, 0x34, uint32_t(headerBytes - 0x34));
  put32At(out, 0x44, vgmYm2203Clock);

  uint32_t position = 0;  // samples
  for (const VgmWrite& w : song.writes) {
    const uint32_t at = vgmSampleAt(w.when);
    // Subtracting absolute positions keeps rounding from adding up. A write not later than the
    // position gets no wait, which also keeps the unsigned difference from wrapping.
    if (at > position) putWait(out, at - position), position = at;
    out.insert(out.end(), {commandYm2203, w.reg, w.value});
  }
  // A length short of the last write must not make the final wait wrap.
  const uint32_t total = std::max(position, vgmSampleAt(song.length));
  putWait(out, total - position);
  out.push_back(commandEnd);
  put32At(out, 0x18, total);

  const size_t gd3 = out.size();
  put32At(out, 0x14, uint32_t(gd3 - 0x14));
  // Gathered apart because their byte length precedes them in the tag.
  std::vector<uint8_t> strings;
  const std::string fields[11] = {song.title, song.title,     "", "", "NEC PC-9801", "", "", "",
                                  "",         "tavri-export", ""};
  for (const std::string& f : fields) pc98::appendUtf16le(strings, f);
  out.insert(out.end(), {'G', 'd', '3', ' '});
  put32(out, 0x100);
  put32(out, uint32_t(strings.size()));
  out.insert(out.end(), strings.begin(), strings.end());
  put32At(out, 0x04, uint32_t(out.size() - 4));
  return out;
}

}  // namespace songtools
