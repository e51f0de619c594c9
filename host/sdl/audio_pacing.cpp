#include "host/sdl/audio_pacing.hpp"

#include <algorithm>
#include <cmath>

#include "machine/audio.hpp"

namespace host {

namespace {

constexpr int64_t framesOf(pc98::Time t) {
  return int64_t(__int128(t) * pc98::audioRate / pc98::nanosecondsPerSecond);
}

constexpr int64_t latencyFrames = framesOf(audioLatency);
// A lead beyond this in one callback (a stall) puts the stream back into
// place at once; an averaged lead beyond jumpFrames too, since steering
// takes about a second for each 2 ms; within that it is steered.
constexpr int64_t resyncFrames = framesOf(pc98::milliseconds(100));
constexpr double jumpFrames = double(framesOf(pc98::milliseconds(20)));
// The averaged lead that makes a block one frame longer or shorter.
constexpr double steerFrames = double(framesOf(pc98::milliseconds(1)));
constexpr double averaging = 1.0 / 64;  // weight of each callback's lead: jitter averages out

}  // namespace

AudioPlan AudioPacing::plan(pc98::Time now, int frames, int64_t position) {
  AudioPlan p;
  const int64_t target = framesOf(std::max<pc98::Time>(now, 0)) - latencyFrames;
  const int64_t lead = position - target;
  p.mix = frames;
  if (!placed_ || lead > resyncFrames || lead < -resyncFrames) {
    // The first blocks (the device may open a while after machine time
    // began, or before the latency has passed), or after a stall: straight
    // into place.
    lead_ = 0;
    p = jump(p, lead, frames);
    placed_ = p.mix > 0;
    return p;
  }
  lead_ += (double(lead) - lead_) * averaging;
  if (std::abs(lead_) > jumpFrames) {  // too far off to steer in good time
    const int64_t off = int64_t(lead_);
    lead_ = 0;
    return jump(p, off, frames);
  }
  if (lead_ > steerFrames && frames > 1) {
    p.mix = frames - 1;  // ahead: the block plays one source frame less
    lead_ -= 1;
  } else if (lead_ < -steerFrames) {
    p.mix = frames + 1;
    lead_ += 1;
  }
  return p;
}

AudioPlan AudioPacing::jump(AudioPlan p, int64_t lead, int frames) {
  if (lead > 0) {  // early: silence until the stream's next frame is due
    p.silence = int(std::min<int64_t>(frames, lead));
    p.mix = frames - p.silence;
  } else {  // late: drop what is past
    p.skip = -lead;
  }
  return p;
}

void stretchBlock(const float* in, int inFrames, float* out, int outFrames) {
  if (inFrames <= 0) {
    std::fill(out, out + 2 * outFrames, 0.0f);
    return;
  }
  if (inFrames == outFrames) {
    std::copy(in, in + 2 * inFrames, out);
    return;
  }
  // The first and last frames stay where they are; the ones between are
  // spread evenly.
  const double step = outFrames > 1 ? double(inFrames - 1) / (outFrames - 1) : 0.0;
  for (int k = 0; k < outFrames; ++k) {
    const double at = k * step;
    const int i = std::min(int(at), inFrames - 1);
    const int j = std::min(i + 1, inFrames - 1);
    const float f = float(at - i);
    for (int c = 0; c < 2; ++c) out[2 * k + c] = in[2 * i + c] * (1 - f) + in[2 * j + c] * f;
  }
}

}  // namespace host
