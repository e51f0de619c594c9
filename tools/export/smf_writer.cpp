/*
 * Serialises a compiled song into a single track and then wraps it in the file's header. Events
 * and meta events are two lists sorted by tick, merged as they are written; both share the tick of
 * the last thing written, from which each delta time is taken.
 */
#include "tools/export/smf_writer.hpp"

#include <algorithm>

#include "app/session.hpp"

namespace songtools {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

}  // namespace

void putVariableLength(std::vector<uint8_t>& out, uint32_t value) {
  // Five groups of seven bits hold any 32-bit value. They are collected lowest first and written
  // in reverse: 200 becomes 0x81 0x48.
  uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(uint8_t(bytes[--n] | 0x80));
  out.push_back(bytes[0]);
}

std::vector<uint8_t> standardMidiFile(const SmfSong& song) {
  std::vector<uint8_t> track;
  if (!song.name.empty()) {
    track.insert(track.end(), {0x00, 0xFF, 0x03});
    putVariableLength(track, uint32_t(song.name.size()));
    track.insert(track.end(), song.name.begin(), song.name.end());
  }
  const uint32_t tempo = song.microsecondsPerQuarter;
  // The tempo takes three bytes, high byte first: 480,000 is 0x07 0x53 0x00. Bits above the 24th
  // are dropped.
  track.insert(track.end(),
               {0x00, 0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)});
  // F0, then the length of the rest of the message, F7 included.
  track.insert(track.end(), {0x00, 0xF0});
  const std::vector<uint8_t> reset = sessionGsReset();
  putVariableLength(track, uint32_t(reset.size() - 1));
  // The message's first byte is skipped because the 0xF0 above already stands for it.
  track.insert(track.end(), reset.begin() + 1, reset.end());
  track.insert(track.end(), {0x00, uint8_t(programChangeStatus + (song.channel & 0x0F)),
                             uint8_t(song.voice & 0x7F)});
  uint32_t previous = 0, last = song.endTick;
  size_t meta = 0;
  // The cursor meta carries over between calls, so each meta event is written once. Their ticks
  // must not decrease, or the unsigned delta would wrap.
  auto putMetasBefore = [&](uint32_t tick, bool all) {
    for (; meta < song.metas.size() && (all || song.metas[meta].tick <= tick); ++meta) {
      const SmfMeta& m = song.metas[meta];
      putVariableLength(track, m.tick - previous);
      previous = m.tick;
      track.insert(track.end(), {0xFF, m.type});
      putVariableLength(track, uint32_t(m.data.size()));
      track.insert(track.end(), m.data.begin(), m.data.end());
    }
  };
  for (uint32_t i = 1; i < song.eventCount; ++i) {
    const NoteEvent& e = song.events[i];
    last = std::max(last, e.time);
    // previous stays where it was, so the next delta spans the rest: after a note at 48 and a rest
    // at 96, an event at 144 gets delta 96.
    if (e.note == 0) continue;  // a rest: time only
    putMetasBefore(e.time, false);
    putVariableLength(track, e.time - previous);
    previous = e.time;
    track.insert(track.end(), {e.status, e.note, e.velocity});
  }
  putMetasBefore(last, false);
  // Meta events after the last event end with the track.
  if (meta < song.metas.size()) last = std::max(last, song.metas.back().tick);
  putMetasBefore(last, true);
  putVariableLength(track, last - previous);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> file{'M', 'T', 'h', 'd'};
  put32(file, 6);
  put16(file, 0);  // format 0
  put16(file, 1);  // one track
  put16(file, smfDivision);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  // The chunk states its length before its bytes, which is why the track is built in a vector of
  // its own.
  put32(file, uint32_t(track.size()));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

}  // namespace songtools
