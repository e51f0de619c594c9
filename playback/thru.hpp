// The keys of a MIDI keyboard sounding while they are held, on the device
// that plays songs, as step audition sounds a step: on MIDI in the song's
// channel and voice at the velocity of every note the song plays, on the
// YM2203 on its three channels (a fourth key held together waits silent).
// The device is chosen as audition chooses it, silently; when none
// answers, not again until an operation has run (thruLetGo), since every
// try probes the devices anew.
//
// MIDI: before the first key, and whenever the song's channel or voice
// changed, the GS reset and the program change go out, as before an
// audition (a play and an audition leave the instrument so too); then each
// key is one note-on, its release one note-off on the channel it began on.
#pragma once

#include <cstdint>

constexpr int thruKeys = 128;

struct ThruState {
  bool prepared = false;  // the reset and program change went out for channel, voice
  bool noDevice = false;  // a key found no device; the next try after an operation
  int16_t channel = 0;    // of that program change
  int16_t voice = 0;
  int8_t keyChannel[thruKeys] = {};  // MIDI channel + 1 of each sounding key; 0 silent
  int16_t fmKeys[3] = {-1, -1, -1};  // the key sounding on each FM channel; -1 none
};
extern ThruState thruState;
void thruReset();

// A key pressed or let go (note number 0..127).
void thruKeyDown(uint8_t note);
void thruKeyUp(uint8_t note);
// Every sounding key let go: an operation ran while they were held (a
// play, a prompt, an audition); the device may be tried again.
void thruLetGo();
