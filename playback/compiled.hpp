// What a compilation makes, as types and values: the elements of the
// event list, the PlayGroup records of playbuf that the timer interrupt
// sends, the limits a compilation keeps within and its results. The
// compilation itself is in playback/compile.hpp.
#pragma once

#include <cstdint>

constexpr uint8_t noteVelocity = 79;  // velocity of every note-on
constexpr int gateShortening = 2;     // a slot sounds 2 ticks shorter than it lasts
constexpr uint8_t noteOnStatus = 0x90;
constexpr uint8_t programChangeStatus = 0xC0;

// One element of the event list.
struct NoteEvent {
  uint8_t status = 0;    // 0x90 + channel
  uint8_t note = 0;      // MIDI note number; 0 for a rest or a silent slot
  uint8_t velocity = 0;  // noteVelocity, or 0 for a note-off
  uint32_t time = 0;     // ticks from the start of playback
};

// One group of events of equal time, sent byte for byte to a MIDI device.
//
//   byte 0       status 0x90 + channel of the group's first event
//   bytes 1, 2   note and velocity of the first event
//   bytes 3..28  further events as (note, velocity) pairs, running status
//   .. byte 29   0xFF after the last byte used; the first 0xFF ends the group
//   bytes 30-31  delay: timer interrupts since the previous group, low first
struct PlayGroup {
  uint8_t bytes[30];  // MIDI bytes, ended by 0xFF
  uint8_t delay[2];   // 16-bit little-endian count of timer interrupts
};
static_assert(sizeof(PlayGroup) == 32, "a group record is sent and stored as 32 bytes");

constexpr int groupEventLimit = 14;  // events in one record (29 bytes)
constexpr uint8_t groupEnd = 0xFF;

inline uint16_t groupDelay(const PlayGroup& g) { return uint16_t(g.delay[0] | g.delay[1] << 8); }
inline void setGroupDelay(PlayGroup& g, uint16_t d) {
  g.delay[0] = uint8_t(d);
  g.delay[1] = uint8_t(d >> 8);
}

// Index of the first byte equal to value among the first 254 bytes of the
// buffer, or 0 when there is none. The byte count of a group is
// findByte(group, 0xFF).
int16_t findByte(const uint8_t* buffer, uint8_t value);

// How large a compilation may grow. The editor's Play keeps the event list
// within 6,553 elements and playbuf within one 64 KB block; tools that
// compile long songs pass compileUnlimited.
struct CompileLimits {
  uint32_t events;  // elements of the event list, element 0 included
  uint32_t groups;  // groups of playbuf, record 0 not counted
};
constexpr CompileLimits compileEditorLimits{6553, 2046};
constexpr CompileLimits compileUnlimited{UINT32_MAX / 2, UINT32_MAX / 64};

enum CompileResult : int {
  CompileDone,
  CompileSongShort,     // the event list could not be obtained
  CompileSongGrowFail,  // the event list could not grow, or passed the limit
  CompilePlaybufShort,  // playbuf could not be obtained, or passed the limit
};

struct CompiledSong {
  NoteEvent* events = nullptr;  // the event list, element 0 the origin
  uint32_t eventCount = 0;      // elements, element 0 included
  PlayGroup* groups = nullptr;  // records 0..groupCount
  uint32_t groupCount = 0;
};

// Releases both blocks of a compilation (compileSong) and clears it.
void compiledSongRelease(CompiledSong& compiled);
