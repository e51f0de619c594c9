/*
 * Sounds a handful of notes for as long as the right button is held. auditionStep works out note
 * numbers from the score and passes them to auditionNotes, which takes channel and voice from the
 * song header and picks the MIDI or FM path. Both paths start the notes, block in waitRightButton,
 * then silence them, so the call returns after the sound has been stopped.
 */
#include "playback/audition.hpp"

#include <algorithm>

#include "drivers/mpu401.hpp"
#include "drivers/rs232c.hpp"
#include "drivers/ym2203.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "score/song.hpp"

void auditionStep(int step) {
  uint8_t notes[auditionNoteLimit];
  int count = 0;
  for (int i = 0; i < slotsPerStep; ++i) {
    const uint16_t code = score.code[step][i];
    // Other symbols are skipped and the notes packed together. Nothing checks count here, so
    // slotsPerStep must not exceed auditionNoteLimit.
    if (!isNoteKind(codeKind(code))) continue;
    notes[count++] = uint8_t(notePitch(placePosition(score.place[step][i]), codeAccidental(code),
                                       codeOctaveShift(code), editorState.keySignature));
  }
  auditionNotes(notes, count);
}

namespace {

void auditionMidi(MidiSender send, const uint8_t* notes, int count) {
  const uint8_t channel = uint8_t(playSettings.channel);
  // The reset comes before the program change because it puts the voices back to their defaults.
  send(GsResetMessage, sizeof GsResetMessage);
  const uint8_t programChange[2] = {uint8_t(programChangeStatus + channel),
                                    uint8_t(playSettings.voice)};
  send(programChange, 2);
  // One message with running status: the status, then (note, velocity).
  uint8_t message[1 + 2 * auditionNoteLimit];
  message[0] = uint8_t(noteOnStatus + channel);
  for (int i = 0; i < count; ++i) {
    message[1 + 2 * i] = notes[i];
    message[2 + 2 * i] = noteVelocity;
  }
  send(message, 1 + 2 * count);
  waitRightButton(0);
  // A note-on with velocity 0 is a note-off in MIDI, so the same message with its velocities
  // cleared releases the chord. With no notes, both sends are the bare status byte.
  for (int i = 0; i < count; ++i) message[2 + 2 * i] = 0;
  send(message, 1 + 2 * count);
}

void auditionFm(const uint8_t* notes, int count) {
  uint16_t blocks[4] = {0, 0, 0, 0};
  uint16_t fnums[4] = {0, 0, 0, 0};
  // The voice has to be in the chip before the notes are keyed on.
  ensureFmVoice();
  // The three FM channels take the first three notes in slot order.
  for (int i = 0; i < std::min(count, fmChannels); ++i) {
    blocks[i] = fmNoteBlock(notes[i]);
    fnums[i] = fmNoteFnum(notes[i]);
  }
  fmSetNotes(blocks, fnums);
  waitRightButton(0);
  fmAllNotesOff();
}

}  // namespace

void auditionNotes(const uint8_t* notes, int count) {
  // This bound keeps the MIDI message within its 17 bytes.
  count = std::clamp(count, 0, auditionNoteLimit);
  // An unclamped channel 16 would turn status 0x90 into 0xA0, a different message.
  playSettings.channel = int16_t(std::clamp<int>(songHeader.channel, 0, channelMaximum));
  playSettings.voice = int16_t(std::clamp<int>(songHeader.voice, 0, voiceMaximum));
  if (!chooseOutputDevice(false)) return;
  switch (deviceState.outputDevice) {
    case DeviceMpu401:
      auditionMidi(mpuSendBytes, notes, count);
      break;
    case DeviceRs232c:
      auditionMidi(serialSendBytes, notes, count);
      break;
    case DeviceFm:
      auditionFm(notes, count);
      break;
    default:
      break;
  }
}
