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
//
// While the chip is silent (every slot released to full attenuation) and
// no write comes, nothing is computed: the chip's samples are owed, and
// the frames are silence. When the next write comes the chip catches up
// on what it owes, less whole rounds of its envelope clock's cycle (during
// which a silent chip changes in nothing that can be heard later: a key-on
// starts the phase again), so its sound from there on is sample for sample
// what it would have been.
#pragma once

#include <atomic>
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
  // Silent, and no write waits.
  bool quiet() const override { return quiet_.load(std::memory_order_acquire); }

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
    int16_t value;  // < 0: address alone
  };
  void takeIncoming();
  void renderBlock(int64_t limit);
  bool chipSilent() const;
  void addFrames(int64_t first, int from, int to, float* out);

  std::mutex mutex_;
  std::vector<Write> incoming_;     // guarded by mutex_
  uint64_t arrivals_ = 0;           // guarded by mutex_
  std::atomic<bool> quiet_{false};  // written under mutex_

  std::vector<Write> pending_;  // sorted by moment
  size_t pendingHead_ = 0;
  Ym2203Fm chip_;
  Ym2203Ssg ssg_;
  bool ssgEnabled_ = false;
  float gain_ = 1.0f / 32768.0f;
  // The filters: the one the frames use, the chip's prescaler's, and the
  // changes of the first that are to come, from a moment on (ticks). A
  // frame's window must hold only samples up to its own moment: a filter
  // of more taps takes over only once its window lies wholly on the new
  // rate's samples (a reach after the change), one of fewer at once.
  struct FilterChange {
    int64_t from;
    const ResamplingFilter* filter;
  };
  const ResamplingFilter* frameFilter_;
  const ResamplingFilter* chipFilter_;
  std::vector<FilterChange> filterChanges_;
  Resampler resampler_;
  int64_t nextTick_ = 0;  // moment of the next native sample
  int16_t chipBlock_[Resampler::blockLimit];

  // Silence: from which sample on, the chip's samples owed, the zeros
  // still handed to the resampler (for the frames that reach back to the
  // sound), and the frames (by their moment) that are silence.
  struct Span {
    int64_t from, until;
  };
  bool silent_ = false;
  int64_t silentFrom_ = 0;
  int64_t owed_ = 0;
  int zerosLeft_ = 0;
  std::vector<Span> silentFrames_;
};

}  // namespace pc98
