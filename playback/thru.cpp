/*
 * Turns key presses and releases into note messages for a MIDI device, or into the channel
 * settings of the FM chip. A press first refreshes channel and voice from the song and makes sure
 * of a device; midiSender then decides the path, a null sender meaning FM. What sounds is
 * remembered in thruState, so that a release can end it even when the song's settings have changed
 * since.
 */
#include "playback/thru.hpp"

#include <algorithm>

#include "drivers/mpu401.hpp"
#include "drivers/rs232c.hpp"
#include "drivers/ym2203.hpp"
#include "playback/audition.hpp"
#include "playback/device.hpp"
#include "score/song.hpp"

ThruState thruState;

void thruReset() { thruState = {}; }

namespace {

MidiSender midiSender() {
  switch (deviceState.outputDevice) {
    case DeviceMpu401:
      return mpuSendBytes;
    case DeviceRs232c:
      return serialSendBytes;
    default:
      return nullptr;
  }
}

// The song's channel and voice, as audition takes them; false without a
// device.
bool deviceReady() {
  playSettings.channel = int16_t(std::clamp<int>(songHeader.channel, 0, channelMaximum));
  playSettings.voice = int16_t(std::clamp<int>(songHeader.voice, 0, voiceMaximum));
  if (thruState.noDevice) return false;
  thruState.noDevice = !chooseOutputDevice(false);
  return !thruState.noDevice;
}

void prepareMidi(MidiSender send) {
  ThruState& t = thruState;
  if (t.prepared && t.channel == playSettings.channel && t.voice == playSettings.voice) return;
  // The reset has to go first: it returns the instrument to its defaults and would undo a program
  // change sent before it.
  send(GsResetMessage, sizeof GsResetMessage);
  const uint8_t programChange[2] = {uint8_t(programChangeStatus + playSettings.channel),
                                    uint8_t(playSettings.voice)};
  send(programChange, 2);
  t.prepared = true;
  t.channel = playSettings.channel;
  t.voice = playSettings.voice;
}

void sendNote(MidiSender send, int channel, uint8_t note, uint8_t velocity) {
  // A note-on with velocity 0 is MIDI's note-off, so this one message serves both press and
  // release.
  const uint8_t message[3] = {uint8_t(noteOnStatus + channel), note, velocity};
  send(message, 3);
}

// The FM channels as the keys on them ask.
void setFmKeys() {
  // A channel without a key stays at block 0 and F-number 0; held keys are passed again with their
  // old pitches.
  uint16_t blocks[4] = {0, 0, 0, 0};
  uint16_t fnums[4] = {0, 0, 0, 0};
  for (int c = 0; c < fmChannels; ++c) {
    if (thruState.fmKeys[c] < 0) continue;
    blocks[c] = fmNoteBlock(thruState.fmKeys[c]);
    fnums[c] = fmNoteFnum(thruState.fmKeys[c]);
  }
  fmSetNotes(blocks, fnums);
}

}  // namespace

void thruKeyDown(uint8_t note) {
  if (note >= thruKeys || !deviceReady()) return;
  if (MidiSender send = midiSender()) {
    prepareMidi(send);
    // A key still marked as sounding is ended before it starts anew, on its old channel: a stored
    // 10 means channel 9.
    if (thruState.keyChannel[note]) sendNote(send, thruState.keyChannel[note] - 1, note, 0);
    sendNote(send, playSettings.channel, note, noteVelocity);
    thruState.keyChannel[note] = int8_t(playSettings.channel + 1);
    return;
  }
  int16_t* free = std::find(thruState.fmKeys, thruState.fmKeys + fmChannels, -1);
  if (free == thruState.fmKeys + fmChannels) return;
  ensureFmVoice();
  *free = note;
  setFmKeys();
}

void thruKeyUp(uint8_t note) {
  if (note >= thruKeys || !deviceState.deviceChosen) return;
  if (MidiSender send = midiSender()) {
    if (!thruState.keyChannel[note]) return;
    sendNote(send, thruState.keyChannel[note] - 1, note, 0);
    thruState.keyChannel[note] = 0;
    return;
  }
  int16_t* on = std::find(thruState.fmKeys, thruState.fmKeys + fmChannels, int16_t(note));
  // A key that found every channel taken was not stored, so its release changes nothing.
  if (on == thruState.fmKeys + fmChannels) return;
  *on = -1;
  setFmKeys();
}

void thruLetGo() {
  thruState.noDevice = false;
  for (int note = 0; note < thruKeys; ++note) {
    if (thruState.keyChannel[note]) thruKeyUp(uint8_t(note));
  }
  if (std::count(thruState.fmKeys, thruState.fmKeys + fmChannels, -1) == fmChannels) return;
  for (int16_t& key : thruState.fmKeys) key = -1;
  if (deviceState.outputDevice == DeviceFm) setFmKeys();
}
