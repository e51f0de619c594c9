// A Standard MIDI File reader, written from the file format alone (it
// shares nothing with the export's writer): the header chunk, the track
// chunks with their delta times, running status, system-exclusive and
// meta events. Chunks of other kinds are passed over, as the format asks;
// time division in SMPTE frames is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songtools {

struct SmfEvent {
  uint32_t tick = 0;          // absolute
  uint8_t status = 0;         // 0x80..0xEF, 0xF0 or 0xF7 (system exclusive), 0xFF (meta)
  uint8_t metaType = 0;       // meta events
  std::vector<uint8_t> data;  // data bytes; sysex: the bytes after F0, F7 included
};

struct Smf {
  int format = -1;
  int tracks = 0;                             // track chunks read
  int division = 0;                           // ticks a quarter note
  std::vector<std::vector<SmfEvent>> events;  // per track
};

// false with a reason when the bytes are no file this reader can take: no
// header chunk, SMPTE time division, a track cut short or holding a byte
// no event can begin with, a track without its end.
bool readSmf(const std::vector<uint8_t>& bytes, Smf& smf, std::string& error);

}  // namespace songtools
