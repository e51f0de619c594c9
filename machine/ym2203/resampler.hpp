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
// every position between two native samples that a frame can take (a
// polyphase filter). Native samples fall on multiples of 60 ticks and
// frame positions on multiples of 416, so their distance is always a
// multiple of 4 ticks: one set every 4 ticks covers them all. The passband
// reaches about 19 kHz; the stopband begins below 24 kHz. The coefficients
// are computed when the program is built (resampler_design.cpp) and come
// with it as tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc98 {

constexpr int64_t ticksPerSecond = 19'968'000;  // 5 × the master clock
constexpr int64_t ticksPerFrame = 416;          // ticks per 48 kHz frame

// Ticks since power-on of a machine time in nanoseconds.
constexpr int64_t ticksAt(int64_t ns) { return ns / 15625 * 312 + (ns % 15625) * 312 / 15625; }

struct ResamplingFilter {
  int prescaler = 0;                    // the native rate the coefficients are for
  int spacing = 0;                      // ticks per native sample
  int half = 0;                         // native samples on each side of the position
  const float* coefficients = nullptr;  // spacing / phaseTicks sets of 2 × half

  static constexpr int phaseTicks = 4;  // ticks between two sets
  int taps() const { return 2 * half; }
  // The coefficients for a position `offset` ticks after native sample i,
  // to be applied to samples i - half + 1 … i + half.
  const float* at(int offset) const {
    return coefficients + size_t(offset / phaseTicks) * size_t(2 * half);
  }
  // Every prescaler's filter reaches the same time ahead: 0.58 ms.
  static constexpr int64_t reachTicks = 32 * 360;
};

// The filter for a prescaler of 6, 3 or 2 (any other value: 6's).
const ResamplingFilter& resamplingFilter(int prescaler);

// The native samples of a run and the 48 kHz frames made of them. The
// samples are kept in one contiguous stretch (the oldest ones dropped now
// and then by moving the newest to the front), so that every frame's
// samples lie side by side, ready for one dot product with its
// coefficients. Before the first sample the history is silence.
class Resampler {
 public:
  Resampler();
  // Room for the next `count` native samples (at most blockLimit), the
  // first at moment `tick`, the others `spacing` ticks apart, moments
  // rising from call to call: the caller writes the samples there.
  float* append(int count, int64_t tick, int spacing);
  static constexpr int blockLimit = 512;
  // Starts again at moment `tick` on a grid of `spacing`, silence before:
  // as if zeros had been pushed all along.
  void restartAt(int64_t tick, int spacing);
  // Adds `count` frames, times gain, to both channels of the stereo
  // `out`: the frames at positions firstCenter, firstCenter + 416, ...
  // (ticks), by `filter`. Every native sample up to the last position plus
  // the filter's reach must have been pushed, no more than `kept` of them
  // from the first position's reach on; the positions rise from call to
  // call.
  void addFrames(int64_t firstCenter, int count, const ResamplingFilter& filter, float gain,
                 float* out);

  // The most taps of any filter, and how much history is kept.
  static constexpr int maxTaps = 192;
  static constexpr int capacity = 4096;
  // Kept when the oldest are dropped: more than a block beyond any frame's
  // reach.
  static constexpr int kept = 1024;
  static_assert(kept >= blockLimit + 2 * maxTaps + 8 && kept + blockLimit <= capacity);

 private:
  void dropOldest();
  template <int Taps>
  void addFramesOf(int64_t center, int count, const ResamplingFilter& filter, float gain,
                   float* out);

  alignas(16) float samples_[capacity + maxTaps] = {};  // the tail: room for a frame's reach
  int64_t ticks_[capacity] = {};
  int size_ = 0;    // samples held
  int cursor_ = 0;  // the last sample at or before the last frame's position
};

}  // namespace pc98
