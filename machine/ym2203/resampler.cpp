#include "machine/ym2203/resampler.hpp"

#include <algorithm>
#include <cstring>

namespace pc98 {

namespace {

// Four floats at once: SSE on x86, NEON on ARM. The sum of a frame's
// products is always taken in this same order, so its sound does not
// depend on how the frames are chunked.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// h: a set of coefficients, 16-byte aligned as the tables are.
template <int Taps>
float dot(const float* h, const float* x) {
  static_assert(Taps % 8 == 0);
  const Float4* c = static_cast<const Float4*>(__builtin_assume_aligned(h, 16));
  Float4 a = c[0] * load4(x), b = c[1] * load4(x + 4);
#pragma GCC unroll 24
  for (int k = 2; k < Taps / 4; k += 2) {
    a += c[k] * load4(x + 4 * k);
    b += c[k + 1] * load4(x + 4 * k + 4);
  }
  a += b;
  return (a[0] + a[2]) + (a[1] + a[3]);
}

}  // namespace

Resampler::Resampler() {
  // Silence before the first sample, long enough for any filter's reach.
  std::fill(ticks_, ticks_ + maxTaps, INT64_MIN / 2);
  size_ = maxTaps;
  cursor_ = maxTaps - 1;
}

float* Resampler::append(int count, int64_t tick, int spacing) {
  if (size_ + count > capacity) dropOldest();
  float* s = samples_ + size_;
  int64_t* t = ticks_ + size_;
  for (int i = 0; i < count; ++i) t[i] = tick + int64_t(i) * spacing;
  size_ += count;
  return s;
}

void Resampler::restartAt(int64_t tick, int spacing) {
  std::fill(samples_, samples_ + maxTaps, 0.0f);
  for (int i = 0; i < maxTaps; ++i) ticks_[i] = tick - int64_t(maxTaps - i) * spacing;
  size_ = maxTaps;
  cursor_ = 0;
}

void Resampler::dropOldest() {
  const int from = size_ - kept;
  std::memmove(samples_, samples_ + from, sizeof(float) * kept);
  std::memmove(ticks_, ticks_ + from, sizeof(int64_t) * kept);
  size_ = kept;
  cursor_ = std::max(cursor_ - from, maxTaps - 1);
}

template <int Taps>
void Resampler::addFramesOf(int64_t center, int count, const ResamplingFilter& filter, float gain,
                            float* out) {
  int cursor = cursor_;
  const uint64_t lastOffset = uint64_t(filter.spacing - 1);
  for (int k = 0; k < count; ++k, center += ticksPerFrame) {
    // The sample after the cursor exists: the last one pushed lies beyond
    // the position.
    while (ticks_[cursor + 1] <= center) ++cursor;
    // Past the offsets of a grid only where the prescaler changed.
    const uint64_t offset = std::min(uint64_t(center - ticks_[cursor]), lastOffset);
    const float* h = filter.coefficients + offset / ResamplingFilter::phaseTicks * Taps;
    const float v = dot<Taps>(h, samples_ + (cursor - Taps / 2 + 1)) * gain;
    out[2 * k] += v;
    out[2 * k + 1] += v;
  }
  cursor_ = cursor;
}

void Resampler::addFrames(int64_t firstCenter, int count, const ResamplingFilter& filter,
                          float gain, float* out) {
  switch (filter.taps()) {
    case 64:
      return addFramesOf<64>(firstCenter, count, filter, gain, out);
    case 128:
      return addFramesOf<128>(firstCenter, count, filter, gain, out);
    default:
      return addFramesOf<maxTaps>(firstCenter, count, filter, gain, out);
  }
}

}  // namespace pc98
