// The MIDI keyboard as the program reads it: the bytes the input board
// (an MPU-401 compatible interface at ports of its own, drivers/mpu401.hpp)
// has received, read as MIDI messages, of which the keys count.
//
// The board is looked for once, when the editor's loop begins; without
// it nothing here reads a port again. Messages on every channel count; a
// note-on with velocity 0 is a note-off; running status holds until the
// next status byte or a system message; real-time bytes pass unnoticed;
// every other message (controllers, system exclusive, ...) is read and
// passed over.
#pragma once

#include <cstdint>

struct MidiKey {
  uint8_t note = 0;      // 0..127
  bool down = false;     // pressed (note-on) or let go
  uint8_t velocity = 0;  // of a note-on
};

struct MidiInputState {
  bool present = false;       // the input board answered
  uint8_t runningStatus = 0;  // the channel message in force; 0 none
  uint8_t data[2] = {};       // its data bytes so far
  int16_t dataCount = 0;
};
extern MidiInputState midiInput;
void midiInputReset();

// Looks for the input board (it is reset and put into UART mode).
void midiInputStart();
// The next key the board has received, false when none has come (or there
// is no board).
bool midiInputNextKey(MidiKey& key);
// The key that a byte completes, for the reader above and its tests.
bool midiInputTake(uint8_t byte, MidiKey& key);
