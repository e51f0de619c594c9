// The YM2203's sound for the host: register writes come in with their
// machine time from whichever thread made them (the program's foreground,
// the timer thread); the audio thread pulls 48 kHz frames. The chip model
// runs at its native rate, each write taking effect at the first native
// sample at or after its moment, and the result is resampled.
//
// Frame n is machine time n / 48000 s, as for every audio source, and
// shows the chip's output 0.58 ms (the resampler's reach) earlier: frame n
// needs only native samples up to its own moment, so a host that pulls
// frames no later than the machine's time has every write in hand and the
// sound is the same however the frames are chunked. A write that comes
// after its sample was rendered takes effect at the next sample.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "machine/audio.hpp"
#include "machine/time.hpp"
#include "machine/ym2203/fm.hpp"
#include "machine/ym2203/resampler.hpp"
#include "machine/ym2203/ssg.hpp"

namespace pc98 {

// Receives the writes the chip takes, with their moment.
class FmWriteSink {
 public:
  virtual ~FmWriteSink() = default;
  // value < 0: an address written alone (the prescaler select 2D-2F).
  virtual void fmWrite(Time when, uint8_t reg, int value) = 0;
};

class FmSound : public AudioSource, public FmWriteSink {
 public:
  FmSound();

  // Any thread.
  void fmWrite(Time when, uint8_t reg, int value) override;
  // The audio thread (or the headless runner).
  void mix(int64_t first, int frames, float* out) override;

  // The SSG tone channels are mixed in only when enabled.
  void setSsgEnabled(bool on) { ssgEnabled_ = on; }
  // Scale from the DAC's 16-bit range to full scale ±1.0.
  void setGain(float gain) { gain_ = gain; }

  // The model as the audio thread sees it (tests).
  const Ym2203Fm& chip() const { return chip_; }

 private:
  struct Write {
    int64_t tick;    // moment, in resampler ticks
    uint64_t order;  // arrival, to keep equal moments in order
    uint8_t reg;
    int16_t value;   // < 0: address alone
  };
  void takeIncoming();
  void renderNative();
  float frameAt(int64_t center);

  std::mutex mutex_;
  std::vector<Write> incoming_;  // guarded by mutex_
  uint64_t arrivals_ = 0;        // guarded by mutex_

  std::vector<Write> pending_;  // sorted by moment
  size_t pendingHead_ = 0;
  Ym2203Fm chip_;
  Ym2203Ssg ssg_;
  bool ssgEnabled_ = false;
  float gain_ = 1.0f / 32768.0f;
  ResamplingFilter filter_;
  static constexpr int historySize = 1024;  // power of two, > 2 × filter reach
  float history_[historySize] = {};         // native samples, by index mod size
  int64_t historyTick_[historySize] = {};   // their moments
  int64_t rendered_ = 0;                    // native samples computed
  int64_t nextTick_ = 0;                    // moment of the next native sample
  int64_t cursor_ = 0;                      // last sample at or before the frame position
};

}  // namespace pc98
