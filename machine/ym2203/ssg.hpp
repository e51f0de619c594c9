// A simple model of the YM2203's SSG part: its three square-wave tone
// channels with their fixed levels (registers 00-05 tone periods, 07 tone
// enables, 08-0A levels). Noise and the SSG envelope are not modelled; a
// level with the envelope bit set plays at full level. The program does
// not use the SSG, so the sound source keeps it silent unless asked.
#pragma once

#include <cstdint>

namespace pc98 {

class Ym2203Ssg {
 public:
  void write(uint8_t reg, uint8_t value);
  // One native FM sample's worth (12 × prescaler master clocks).
  int renderSample(int prescaler);

 private:
  struct Tone {
    int64_t clocks = 0;  // master clocks into the current half period
    bool high = false;   // output state
  };
  uint8_t registers_[16] = {};
  Tone tones_[3];
};

}  // namespace pc98
