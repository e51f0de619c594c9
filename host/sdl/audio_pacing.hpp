// Keeping the sound device's stream on machine time. Frame n of the mixed
// sources is machine time n / 48000 s; the device should play it a fixed
// latency later. The device runs on its own crystal, which drifts from the
// steady clock (tens of parts per million: seconds over a day), and its
// callbacks come with jitter, so each callback compares the frame the
// stream has reached with the frame machine time asks for and plans the
// block: small errors (averaged over callbacks) are taken up one frame a
// block by stretching or squeezing it, large ones (start-up, a stall) by
// silence or by skipping frames.
#pragma once

#include <cstdint>

#include "machine/time.hpp"

namespace host {

// Machine time runs this far ahead of the frames handed to the device, so
// that register writes and MIDI bytes the timer thread made a little late
// (with the timestamps they should have had) are in hand when their frames
// are mixed.
constexpr pc98::Time audioLatency = pc98::milliseconds(30);

struct AudioPlan {
  int silence = 0;   // device frames of silence first
  int64_t skip = 0;  // source frames mixed and dropped before the block
  int mix = 0;       // source frames mixed into the rest of the block (its
                     // length, or one more or less to keep pace)
};

class AudioPacing {
 public:
  // A callback at machine time `now` that must hand over `frames` device
  // frames, the sources having been mixed up to `position`.
  AudioPlan plan(pc98::Time now, int frames, int64_t position);

  // Frames the stream is ahead of machine time (negative: behind),
  // averaged over the callbacks.
  double averageLead() const { return lead_; }

 private:
  static AudioPlan jump(AudioPlan p, int64_t lead, int frames);

  bool placed_ = false;  // the first block has been put in place
  double lead_ = 0;      // frames, exponential average over callbacks
};

// A block of `inFrames` stereo frames resampled linearly to `outFrames`
// (the two differ by a frame or so).
void stretchBlock(const float* in, int inFrames, float* out, int outFrames);

}  // namespace host
