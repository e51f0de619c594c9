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
// Beyond this the stream jumps back into place; within it, it is steered.
constexpr int64_t resyncFrames = framesOf(pc98::milliseconds(100));
// The averaged lead that makes a block one frame longer or shorter.
constexpr double steerFrames = double(framesOf(pc98::milliseconds(1)));
constexpr double averaging = 1.0 / 64;  // weight of each callback's lead: jitter averages out

}  // namespace

AudioPlan AudioPacing::plan(pc98::Time now, int frames, int64_t position) {
  AudioPlan p;
  const int64_t target = framesOf(std::max<pc98::Time>(now, 0)) - latencyFrames;
  const int64_t lead = position - target;
  if (lead > resyncFrames || (position == 0 && lead > 0)) {
    // Early (at start-up, or the device ran fast for long): silence until
    // the stream's next frame is due.
    p.silence = int(std::min<int64_t>(frames, lead));
    p.mix = frames - p.silence;
    lead_ = 0;
    return p;
  }
  if (lead < -resyncFrames) {  // late: drop what is past
    p.skip = -lead;
    p.mix = frames;
    lead_ = 0;
    return p;
  }
  lead_ += (double(lead) - lead_) * averaging;
  p.mix = frames;
  if (lead_ > steerFrames && frames > 1) {
    p.mix = frames - 1;  // ahead: the block plays one source frame less
    lead_ -= 1;
  } else if (lead_ < -steerFrames) {
    p.mix = frames + 1;
    lead_ += 1;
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
