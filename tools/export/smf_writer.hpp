// A compiled song as a Standard MIDI File, format 0: one track with
//
//   tick 0   sequence name (the song's name, when it has one)
//            tempo: microseconds a quarter, the speed at which Play's timer
//            counts ticks
//            the GS reset as a system-exclusive event
//            program change 0xC0 + channel, voice
//   ...      the meta events given (key signatures, markers), each before
//            the notes of its tick, and every event of the event list that
//            sounds a key at its time in ticks, as a note-on (a note-off is
//            a note-on of velocity 0, the bytes Play sends); the events of
//            rests (key 0) are left out, their time kept
//   last     end of track, at endTick or at the last event (rests
//            included), the later
//
// The division is 48 ticks a quarter, the score's own tick, so every event
// stays on the score's grid. (Play sends a group one timer interrupt after
// its delay has run out, half a tick late per group; the file does not
// follow that drift.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/session.hpp"

namespace songtools {

constexpr int smfDivision = 48;

struct SmfMeta {
  uint32_t tick = 0;
  uint8_t type = 0;  // 0x06 marker, 0x59 key signature, ...
  std::vector<uint8_t> data;
};

struct SmfSong {
  const NoteEvent* events = nullptr;  // element 0 the origin, sorted by time
  uint32_t eventCount = 0;            // element 0 included
  uint8_t channel = 0;
  uint8_t voice = 0;
  uint32_t microsecondsPerQuarter = 480'000;
  std::string name;            // bytes as the song name holds them (Shift-JIS)
  std::vector<SmfMeta> metas;  // by tick
  uint32_t endTick = 0;        // the track ends here or at its last event, the later
};

std::vector<uint8_t> standardMidiFile(const SmfSong& song);

// A variable-length quantity as the file format writes delta times and
// lengths: seven bits a byte, most significant first, bit 7 set on all but
// the last.
void putVariableLength(std::vector<uint8_t>& out, uint32_t value);

}  // namespace songtools
