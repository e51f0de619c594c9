// Channel, voice and tempo of the play or audition under way: copies of the
// SongHeader fields (takePlaySettings, playback/compile.hpp), read by the
// playback and its interrupt handler.
#pragma once

#include <cstdint>

struct PlaySettings {
  int16_t channel = 0;  // MIDI channel 0..15
  int16_t voice = 0;    // program 0..127; the FM voice record number
  int16_t tempo = 120;  // quarter notes a minute
};
extern PlaySettings playSettings;
void playSettingsReset();
