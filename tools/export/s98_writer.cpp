/*
 * Turns a song's timed register writes into one byte vector: a fixed header, the data commands and
 * a text tag. s98File keeps its position in syncs from the start of the song, and putWait encodes
 * the gap before each write.
 */
#include "tools/export/s98_writer.hpp"

#include <algorithm>
#include <cstring>

namespace songtools {

namespace {

constexpr size_t headerBytes = 0x30;  // the header and one device
constexpr uint32_t deviceOpn = 2;     // YM2203

constexpr uint8_t commandWrite = 0x00;  // device 0, its registers
constexpr uint8_t commandSync = 0xFF;
constexpr uint8_t commandSyncs = 0xFE;
constexpr uint8_t commandEnd = 0xFD;

void putWait(std::vector<uint8_t>& out, uint32_t syncs) {
  if (syncs == 0) return;
  if (syncs == 1) {
    out.push_back(commandSync);
    return;
  }
  out.push_back(commandSyncs);
  // syncs is at least 2 here, so the subtraction cannot wrap. For 300 syncs n is 298, written as
  // 0xAA 0x02.
  uint32_t n = syncs - 2;
  do {
    const uint8_t low = uint8_t(n & 0x7F);
    n >>= 7;
    out.push_back(n ? uint8_t(low | 0x80) : low);
  } while (n);
}

}  // namespace

std::vector<uint8_t> s98File(const VgmSong& song) {
  std::vector<uint8_t> out(headerBytes, 0);
  std::memcpy(out.data(), "S983", 4);
  put32At(out, 0x04, 1);
  put32At(out, 0x08, s98SyncDenominator);
  put32At(out, 0x14, uint32_t(headerBytes));
  put32At(out, 0x1C, 1);
  put32At(out, 0x20, deviceOpn);
  put32At(out, 0x24, vgmYm2203Clock);

  uint32_t position = 0;  // syncs
  for (const VgmWrite& w : song.writes) {
    const uint32_t at = vgmSampleAt(w.when);
    if (at > position) putWait(out, at - position), position = at;
    out.insert(out.end(), {commandWrite, w.reg, w.value});
  }
  // A song length before the last write adds no wait: the max keeps the unsigned difference from
  // wrapping.
  putWait(out, std::max(position, vgmSampleAt(song.length)) - position);
  out.push_back(commandEnd);

  // The data's end is the tag's offset, so this must come before the tag is appended.
  put32At(out, 0x10, uint32_t(out.size()));
  // A line of the tag ends at a line feed, the tag at a 0 byte.
  std::string title = song.title;
  title.erase(std::remove_if(title.begin(), title.end(),
                             [](char c) { return c == '\n' || c == '\r' || c == '\0'; }),
              title.end());
  const std::string tag = std::string("[S98]\xEF\xBB\xBF") + "title=" + title +
                          "\nsystem=NEC PC-9801\ns98by=tavri-export\n";
  out.insert(out.end(), tag.begin(), tag.end());
  out.push_back(0);
  return out;
}

}  // namespace songtools
