// The machine's sound sources mixed into one 48 kHz stereo stream: frame n
// is machine time n / 48000 s.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/audio.hpp"
#include "machine/time.hpp"

namespace host {

class AudioMixer {
 public:
  void add(pc98::AudioSource* source) { sources_.push_back(source); }
  bool empty() const { return sources_.empty(); }

  // The next `frames` frames: the sum of every source, interleaved.
  void mix(int frames, float* out);
  int64_t position() const { return position_; }  // frames mixed so far
  // Frames that machine time t reaches: those before t.
  static int64_t framesBefore(pc98::Time t) {
    return t <= 0 ? 0 : int64_t(__int128(t) * pc98::audioRate / pc98::nanosecondsPerSecond);
  }

 private:
  std::vector<pc98::AudioSource*> sources_;
  int64_t position_ = 0;
};

}  // namespace host
