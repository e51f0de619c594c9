#include "machine/ym2203/sound.hpp"

#include <algorithm>

namespace pc98 {

FmSound::FmSound()
    : frameFilter_(&resamplingFilter(chip_.prescaler())), chipFilter_(frameFilter_) {}

void FmSound::fmWrite(Time when, uint8_t reg, int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  incoming_.push_back(
      Write{ticksAt(when), arrivals_++, reg, int16_t(value < 0 ? -1 : value & 0xFF)});
  quiet_.store(false, std::memory_order_release);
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

// Every slot released to full attenuation, no key change waiting, no
// SSG-EG: the chip puts out 0 until a write changes that.
bool FmSound::chipSilent() const {
  if (ssgEnabled_) return false;
  for (int c = 0; c < fmChannels; ++c) {
    for (const FmSlot& slot : chip_.channel(c).slot) {
      if (slot.attenuation < envelopeSilent || slot.envelopePhase != EnvelopeRelease ||
          slot.keyed || slot.keyWritten || (slot.ssgEg & 8))
        return false;
    }
  }
  return true;
}

// The native samples from the next one on, up to moment `limit` and at
// most a block of them, each write landing at the first sample at or after
// its moment.
void FmSound::renderBlock(int64_t limit) {
  const bool writeDue = pendingHead_ < pending_.size() && pending_[pendingHead_].tick <= nextTick_;
  if (silent_ && !writeDue) {
    // Silence on: zeros for the frames that still reach back, then nothing.
    int64_t last = limit;
    if (pendingHead_ < pending_.size()) last = std::min(last, pending_[pendingHead_].tick - 1);
    int64_t count = (last - nextTick_) / chipFilter_->spacing + 1;
    if (zerosLeft_ > 0) {
      count = std::min<int64_t>(count, std::min(zerosLeft_, Resampler::blockLimit));
      float* out = resampler_.append(int(count), nextTick_, chipFilter_->spacing);
      std::fill(out, out + count, 0.0f);
      zerosLeft_ -= int(count);
    }
    owed_ += count;
    nextTick_ += count * chipFilter_->spacing;
    return;
  }
  if (silent_) {
    // A write ends the silence: the chip catches up first.
    // The envelope clock moves every third sample and its 12-bit counter
    // wraps: skipping whole rounds of it leaves a silent chip as it was (the
    // phases run on, but a key-on starts them again before they are heard).
    for (int64_t left = owed_ % envelopeCycle; left > 0;) {
      const int n = int(std::min<int64_t>(left, Resampler::blockLimit));
      chip_.render(chipBlock_, n);
      left -= n;
    }
    owed_ = 0;
    silent_ = false;
    if (zerosLeft_ == 0) {
      resampler_.restartAt(nextTick_, chipFilter_->spacing);
      silentFrames_.back().until = nextTick_;
    } else {
      silentFrames_.pop_back();  // zeros all the way: the frames are made as ever
    }
  }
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
    const int64_t from =
        next->taps() <= chipFilter_->taps() ? nextTick_ : nextTick_ + ResamplingFilter::reachTicks;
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
    for (int i = 0; i < count; ++i)
      out[i] = float(chipBlock_[i] + ssg_.renderSample(chip_.prescaler()));
  } else {
    for (int i = 0; i < count; ++i) out[i] = float(chipBlock_[i]);
  }
  nextTick_ += int64_t(count) * spacing;
  if (chipSilent()) {
    silent_ = true;
    silentFrom_ = nextTick_;
    owed_ = 0;
    // Enough zeros for every filter's reach; the frames past it are
    // silence until the sound comes back.
    zerosLeft_ = Resampler::maxTaps + 1;
    silentFrames_.push_back({silentFrom_ + 2 * ResamplingFilter::reachTicks, INT64_MAX});
  }
}

// Frames from..to (exclusive) of a mix starting at frame `first`, in runs
// of one filter, the silent ones left as they are.
void FmSound::addFrames(int64_t first, int from, int to, float* out) {
  while (from < to) {
    const int64_t frameTick = (first + from) * ticksPerFrame;
    while (!filterChanges_.empty() && filterChanges_.front().from <= frameTick) {
      frameFilter_ = filterChanges_.front().filter;
      filterChanges_.erase(filterChanges_.begin());
    }
    while (!silentFrames_.empty() && silentFrames_.front().until <= frameTick) {
      silentFrames_.erase(silentFrames_.begin());
    }
    int64_t runEnd = (first + to - 1) * ticksPerFrame;  // moment of the run's last frame
    if (!filterChanges_.empty()) runEnd = std::min(runEnd, filterChanges_.front().from - 1);
    bool quiet = false;
    if (!silentFrames_.empty()) {
      const Span& span = silentFrames_.front();
      quiet = span.from <= frameTick;
      runEnd = std::min(runEnd, quiet ? span.until - 1 : span.from - 1);
    }
    const int n = int((runEnd - frameTick) / ticksPerFrame + 1);
    if (!quiet) {
      resampler_.addFrames(frameTick - ResamplingFilter::reachTicks, n, *frameFilter_, gain_,
                           out + 2 * from);
    }
    from += n;
  }
}

void FmSound::mix(int64_t first, int frames, float* out) {
  takeIncoming();
  // Frames before the filter's reach from power-on stay silent.
  const int64_t firstAudible = (ResamplingFilter::reachTicks + ticksPerFrame - 1) / ticksPerFrame;
  int done = int(std::clamp<int64_t>(firstAudible - first, 0, frames));
  const int64_t lastTick = (first + frames - 1) * ticksPerFrame;
  while (done < frames) {
    // The frames whose native samples are all there, then a block more
    // (so that the resampler holds every sample a frame reaches).
    const int64_t readyTick = std::min(lastTick, nextTick_ - 1);
    const int64_t frameTick = (first + done) * ticksPerFrame;
    const int ready = readyTick < frameTick ? 0 : int((readyTick - frameTick) / ticksPerFrame + 1);
    addFrames(first, done, done + ready, out);
    done += ready;
    if (done < frames) renderBlock(lastTick);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  quiet_.store(silent_ && zerosLeft_ == 0 && pendingHead_ == pending_.size() && incoming_.empty(),
               std::memory_order_release);
}

}  // namespace pc98
