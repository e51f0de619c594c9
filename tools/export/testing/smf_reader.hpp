// A small Standard MIDI File reader for the tests, written from the file
// format alone (it shares nothing with the writer): the header chunk, the
// track chunks with their delta times, running status, system-exclusive
// and meta events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exporttest {

struct SmfEvent {
  uint32_t tick = 0;           // absolute
  uint8_t status = 0;          // 0x80..0xEF, 0xF0 (system exclusive), 0xFF (meta)
  uint8_t metaType = 0;        // meta events
  std::vector<uint8_t> data;   // data bytes; sysex: the bytes after F0, F7 included
};

struct Smf {
  int format = -1;
  int tracks = 0;
  int division = 0;
  std::vector<std::vector<SmfEvent>> events;  // per track
};

// false with a reason when the bytes are no well-formed file.
bool readSmf(const std::vector<uint8_t>& bytes, Smf& smf, std::string& error);

}  // namespace exporttest
