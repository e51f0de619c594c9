/*
 * Assembles MIDI bytes into key presses and releases. midiInputNextKey() pulls bytes from the
 * board and feeds them to midiInputTake() until one completes a key or none is left; a message
 * received in part stays in midiInput for the next call. midiInputStart() has to find the board
 * first, or nothing is read.
 */
#include "input/midiinput.hpp"

#include "drivers/mpu401.hpp"

MidiInputState midiInput;

void midiInputReset() { midiInput = {}; }

namespace {

constexpr uint8_t noteOffStatus = 0x80, noteOnStatus = 0x90;
constexpr uint8_t programChangeStatus = 0xC0, channelPressureStatus = 0xD0;
constexpr uint8_t systemFirst = 0xF0, realTimeFirst = 0xF8;

int dataBytesOf(uint8_t status) {
  const uint8_t kind = status & 0xF0;
  return kind == programChangeStatus || kind == channelPressureStatus ? 1 : 2;
}

}  // namespace

void midiInputStart() {
  midiInput = {};
  midiInput.present = mpuDetectBoard(MpuInputBoard) == 0;
}

bool midiInputTake(uint8_t byte, MidiKey& key) {
  MidiInputState& in = midiInput;
  // Tested first and without touching the state, so a clock byte between a note and its velocity
  // does not break the message.
  if (byte >= realTimeFirst) return false;
  if (byte >= systemFirst) {  // system messages end running status; their data is passed over
    in.runningStatus = 0;
    return false;
  }
  if (byte & 0x80) {
    in.runningStatus = byte;
    in.dataCount = 0;
    return false;
  }
  if (!in.runningStatus) return false;
  // The index is at most 1 here, as the count returns to 0 once a message is full.
  in.data[in.dataCount++] = byte;
  if (in.dataCount < dataBytesOf(in.runningStatus)) return false;
  // The status stays in force: 0x90 60 100 60 0 gives a press of note 60, then its release.
  in.dataCount = 0;
  const uint8_t kind = in.runningStatus & 0xF0;
  if (kind != noteOnStatus && kind != noteOffStatus) return false;
  key = {.note = in.data[0],
         .down = kind == noteOnStatus && in.data[1] != 0,
         .velocity = kind == noteOnStatus ? in.data[1] : uint8_t(0)};
  return true;
}

bool midiInputNextKey(MidiKey& key) {
  if (!midiInput.present) return false;
  for (;;) {
    const int16_t byte = mpuReceiveByte(MpuInputBoard);
    if (byte < 0) return false;
    if (midiInputTake(uint8_t(byte), key)) return true;
  }
}
