// Sound from the machine. The host mixes every source into one 48 kHz
// stereo stream; frame n of that stream is machine time n / 48000 s.
#pragma once

#include <cstdint>

namespace pc98 {

constexpr int audioRate = 48000;

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Adds `frames` stereo frames, starting at frame `first`, into out
  // (interleaved left, right, full scale +-1.0). Calls come in order, each
  // starting where the last one ended.
  virtual void mix(int64_t first, int frames, float* out) = 0;
  // Nothing to sound: everything it mixes is silence until it is given
  // something new. A host may then stop asking for a while. Any thread.
  virtual bool quiet() const { return false; }
};

}  // namespace pc98
