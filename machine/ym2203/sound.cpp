#include "machine/ym2203/sound.hpp"

#include <algorithm>

namespace pc98 {

FmSound::FmSound() { filter_.design(chip_.prescaler()); }

void FmSound::fmWrite(Time when, uint8_t reg, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  incoming_.push_back(Write{ticksAt(when), arrivals_++, reg, int16_t(value < 0 ? -1 : value & 0xFF)});
}

void FmSound::takeIncoming() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (incoming_.empty()) return;
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingHead_));
    pendingHead_ = 0;
    pending_.insert(pending_.end(), incoming_.begin(), incoming_.end());
    incoming_.clear();
  }
  // Writes from two threads may arrive out of order; each still lands at
  // its own moment.
  std::stable_sort(pending_.begin(), pending_.end(), [](const Write& a, const Write& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
}

void FmSound::renderNative() {
  while (pendingHead_ < pending_.size() && pending_[pendingHead_].tick <= nextTick_) {
    const Write& w = pending_[pendingHead_++];
    if (w.value < 0) {
      chip_.selectPrescaler(w.reg);
    } else {
      chip_.write(w.reg, uint8_t(w.value));
      if (w.reg < 0x10) ssg_.write(w.reg, uint8_t(w.value));
    }
  }
  if (chip_.prescaler() != filter_.prescaler) filter_.design(chip_.prescaler());
  int sample = chip_.renderSample();
  if (ssgEnabled_) sample += ssg_.renderSample(chip_.prescaler());
  const int slot = int(rendered_ & (historySize - 1));
  history_[slot] = float(sample);
  historyTick_[slot] = nextTick_;
  ++rendered_;
  nextTick_ += 60 * chip_.prescaler();
}

float FmSound::frameAt(int64_t center) {
  while (cursor_ + 1 < rendered_ && historyTick_[(cursor_ + 1) & (historySize - 1)] <= center) ++cursor_;
  const int64_t base = historyTick_[cursor_ & (historySize - 1)];
  const int offset = int(std::clamp<int64_t>(center - base, 0, filter_.spacing - 1));
  const float* h = filter_.at(offset);
  const int taps = 2 * filter_.half;
  const int64_t first = cursor_ - filter_.half + 1;
  float acc = 0.0f;
  for (int k = 0; k < taps; ++k) {
    const int64_t i = first + k;
    if (i >= 0) acc += h[k] * history_[i & (historySize - 1)];
  }
  return acc;
}

void FmSound::mix(int64_t first, int frames, float* out) {
  takeIncoming();
  for (int k = 0; k < frames; ++k) {
    const int64_t frameTick = (first + k) * ticksPerFrame;
    while (nextTick_ <= frameTick) renderNative();
    const int64_t center = frameTick - ResamplingFilter::reachTicks;
    if (center < 0) continue;
    const float v = frameAt(center) * gain_;
    out[2 * k] += v;
    out[2 * k + 1] += v;
  }
}

}  // namespace pc98
