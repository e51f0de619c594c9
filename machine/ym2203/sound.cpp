#include "machine/ym2203/sound.hpp"

#include <algorithm>

namespace pc98 {

FmSound::FmSound()
    : frameFilter_(&resamplingFilter(chip_.prescaler())), chipFilter_(frameFilter_) {}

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

// The native samples from the next one on, up to moment `limit` and at
// most a block of them, each write landing at the first sample at or after
// its moment.
void FmSound::renderBlock(int64_t limit) {
  while (pendingHead_ < pending_.size() && pending_[pendingHead_].tick <= nextTick_) {
    const Write& w = pending_[pendingHead_++];
    if (w.value < 0) {
      chip_.selectPrescaler(w.reg);
    } else {
      chip_.write(w.reg, uint8_t(w.value));
      if (w.reg < 0x10) ssg_.write(w.reg, uint8_t(w.value));
    }
  }
  if (chip_.prescaler() != chipFilter_->prescaler) {
    const ResamplingFilter* next = &resamplingFilter(chip_.prescaler());
    const int64_t from = next->taps() <= chipFilter_->taps() ? nextTick_ : nextTick_ + ResamplingFilter::reachTicks;
    filterChanges_.push_back({from, next});
    chipFilter_ = next;
  }
  const int spacing = 60 * chip_.prescaler();
  int64_t last = limit;  // moment of the last sample in this block, at most
  if (pendingHead_ < pending_.size()) last = std::min(last, pending_[pendingHead_].tick - 1);
  const int count = int(std::min<int64_t>((last - nextTick_) / spacing + 1, Resampler::blockLimit));
  chip_.render(chipBlock_, count);
  float* out = resampler_.append(count, nextTick_, spacing);
  if (ssgEnabled_) {
    for (int i = 0; i < count; ++i) out[i] = float(chipBlock_[i] + ssg_.renderSample(chip_.prescaler()));
  } else {
    for (int i = 0; i < count; ++i) out[i] = float(chipBlock_[i]);
  }
  nextTick_ += int64_t(count) * spacing;
}

void FmSound::mix(int64_t first, int frames, float* out) {
  takeIncoming();
  // Frames before the filter's reach from power-on stay silent.
  const int64_t firstAudible = (ResamplingFilter::reachTicks + ticksPerFrame - 1) / ticksPerFrame;
  int done = int(std::clamp<int64_t>(firstAudible - first, 0, frames));
  // In chunks of at most a block of native samples at the highest native
  // rate, so that the resampler still holds every sample of a chunk's
  // first frame.
  constexpr int chunk = int(Resampler::blockLimit * 120 / ticksPerFrame);
  while (done < frames) {
    const int64_t lastTick = (first + done + std::min(chunk, frames - done) - 1) * ticksPerFrame;
    while (nextTick_ <= lastTick) renderBlock(lastTick);
    // The chunk's frames, in runs of one filter.
    while (done < frames && (first + done) * ticksPerFrame <= lastTick) {
      const int64_t frameTick = (first + done) * ticksPerFrame;
      while (!filterChanges_.empty() && filterChanges_.front().from <= frameTick) {
        frameFilter_ = filterChanges_.front().filter;
        filterChanges_.erase(filterChanges_.begin());
      }
      int64_t runEnd = lastTick;  // moment of the run's last frame
      if (!filterChanges_.empty()) runEnd = std::min(runEnd, filterChanges_.front().from - 1);
      const int n = int((runEnd - frameTick) / ticksPerFrame + 1);
      resampler_.addFrames(frameTick - ResamplingFilter::reachTicks, n, *frameFilter_, gain_, out + 2 * done);
      done += n;
    }
  }
}

}  // namespace pc98
