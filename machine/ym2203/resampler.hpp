// Resampling from the chip's native rate to the host's 48 kHz.
//
// All positions are counted in ticks of a fifth of a master clock
// (19.968 MHz): a native sample is 60 × prescaler ticks (360 with the
// prescaler of 2D), an output frame exactly 416 ticks, so both grids are
// integers and the ratio (52:45 at the standard prescaler) carries no
// rounding: no pitch or speed error, however long the run.
//
// Each output frame is a windowed-sinc interpolation (Kaiser window) of the
// native samples around its position, with one set of coefficients for
// every tick between two native samples (a polyphase filter). The passband
// reaches about 19 kHz; the stopband begins below 24 kHz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc98 {

constexpr int64_t ticksPerSecond = 19'968'000;  // 5 × the master clock
constexpr int64_t ticksPerFrame = 416;          // ticks per 48 kHz frame

// Ticks since power-on of a machine time in nanoseconds.
constexpr int64_t ticksAt(int64_t ns) { return ns / 15625 * 312 + (ns % 15625) * 312 / 15625; }

struct ResamplingFilter {
  int prescaler = 0;  // the native rate the coefficients are for
  int spacing = 0;    // ticks per native sample: one coefficient set for each
  int half = 0;       // native samples on each side of the position
  std::vector<float> coefficients;  // spacing sets of 2 × half

  void design(int forPrescaler);
  // The coefficients for a position `offset` ticks after native sample i,
  // to be applied to samples i - half + 1 … i + half.
  const float* at(int offset) const { return &coefficients[size_t(offset) * size_t(2 * half)]; }
  // Every prescaler's filter reaches the same time ahead: 0.58 ms.
  static constexpr int64_t reachTicks = 32 * 360;
};

}  // namespace pc98
