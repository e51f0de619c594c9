#include "tools/export/fm_release.hpp"

#include <algorithm>

#include "machine/ym2203/resampler.hpp"

namespace songtools {

namespace {

constexpr int SlotOfOffset[4] = {0, 2, 1, 3};  // register offsets 0, 4, 8, C: S1 S3 S2 S4

// The slots an algorithm sums (S1..S4 as bits 0..3).
constexpr uint8_t carriers[8] = {0x8, 0x8, 0x8, 0x8, 0xA, 0xE, 0xE, 0xF};

}  // namespace

void FmRelease::write(pc98::Time when, uint8_t reg, int value) {
  writes_.push_back({pc98::ticksAt(when), reg, value});
}

void FmRelease::catchUp(Slot& slot) {
  if (slot.clock == counter_) return;
  advanceSlot(slot, slot.clock, counter_);
  slot.clock = counter_;
}

void FmRelease::catchUpAll() {
  for (auto& channel : slots_) {
    for (Slot& slot : channel) catchUp(slot);
  }
}

void FmRelease::updateRates(int ch, int s) {
  Slot& slot = slots_[ch][s];
  catchUp(slot);
  for (pc98::EnvelopePhase phase :
       {pc98::EnvelopeAttack, pc98::EnvelopeDecay, pc98::EnvelopeSustain, pc98::EnvelopeRelease})
    slot.rate[phase] = pc98::effectiveRate(registers_, ch, s, phase, slot.keyCode);
  slot.sustainLevel = pc98::sustainAttenuation(registers_, ch, s);
}

void FmRelease::updateKeyCodes(int ch) {
  for (int s = 0; s < pc98::fmSlots; ++s) {
    const bool special = ch == 2 && s < 3 && registers_.channel3Special();
    const int keyCode =
        special ? pc98::keyCodeOf(registers_.specialBlock(s), registers_.specialFnumber(s))
                : pc98::keyCodeOf(registers_.block(ch), registers_.fnumber(ch));
    if (keyCode != slots_[ch][s].keyCode) {
      slots_[ch][s].keyCode = keyCode;
      updateRates(ch, s);  // which first brings the slot up to now at its old rates
    }
  }
}

void FmRelease::apply(const Pending& w) {
  moved_ = true;
  if (w.value < 0) {
    if (w.reg == 0x2D) spacing_ = 360;
    if (w.reg == 0x2E) spacing_ = 180;
    if (w.reg == 0x2F) spacing_ = 120;
    return;
  }
  const uint8_t reg = w.reg;
  if (!registers_.write(reg, uint8_t(w.value))) return;
  if (reg == 0x28) {
    const int ch = w.value & 3;
    if (ch == 3) return;
    for (int s = 0; s < pc98::fmSlots; ++s) slots_[ch][s].keyWritten = (w.value >> (4 + s)) & 1;
    keysWritten_ = true;
  } else if (reg == 0x27 || (reg >= 0xA8 && reg <= 0xAA)) {
    updateKeyCodes(2);
  } else if (reg >= 0xA0 && reg <= 0xA2) {
    updateKeyCodes(reg - 0xA0);
  } else if (reg >= 0x40 && reg < 0xA0) {
    const int ch = reg & 3;
    const int s = SlotOfOffset[(reg >> 2) & 3];
    if ((reg & 0xF0) == 0x40) {
      slots_[ch][s].totalLevel = registers_.totalLevel(ch, s) << 3;
    } else if ((reg & 0xF0) == 0x90) {
      if (registers_.ssgEg(ch, s) & 8) exact_ = false;
    } else {
      updateRates(ch, s);
    }
  }
}

// The sum of the increments of an envelope of `rate` on the n clocks that
// move it after its k-th (counted in its own clocks: every 2^shift-th):
// the pattern repeats every eight of them, or every four or two for the
// slowest rates, which the 12-bit counter wraps sooner.
int64_t FmRelease::incrementsAfter(int rate, uint32_t k, uint32_t n) const {
  const int shift = pc98::envelopeShift(rate);
  const uint32_t round = std::min(8u, (pc98::envelopeCounterMask + 1) >> shift);
  auto at = [&](uint32_t clock) {
    return pc98::envelopeIncrementAt(tables_, rate, (clock << shift) & pc98::envelopeCounterMask);
  };
  int roundSum = 0;
  for (uint32_t j = 1; j <= round; ++j) roundSum += at(k + j);
  int64_t sum = int64_t(n / round) * roundSum;
  for (uint32_t j = 1; j <= n % round; ++j) sum += at(k + j);
  return sum;
}

// The slot's envelope through the envelope clocks after the `from`-th up
// to the `to`-th since power-on: only those on which its rate moves it, the
// chip's counter standing at the clock's number in its 12 bits. Decay,
// sustain and release only add: the clocks that cannot reach the end of
// the phase (the sustain level, silence) even at the rate's largest
// increment are added up at once.
void FmRelease::advanceSlot(Slot& slot, uint32_t from, uint32_t to) {
  for (;;) {
    const int rate = slot.rate[slot.phase];
    if (rate < 2 ||
        (slot.phase != pc98::EnvelopeAttack && slot.attenuation >= pc98::envelopeSilent))
      return;
    const int shift = pc98::envelopeShift(rate);
    const uint32_t step = ((from >> shift) + 1) << shift;  // the next clock that moves it
    if (step > to || step <= from) return;
    if (slot.phase != pc98::EnvelopeAttack) {
      const int end = slot.phase == pc98::EnvelopeDecay
                          ? std::min(slot.sustainLevel, pc98::envelopeSilent)
                          : pc98::envelopeSilent;
      const uint32_t clocks = (to >> shift) - (from >> shift);
      const int room =
          end - 1 - slot.attenuation;  // the most that can be added without reaching the end
      if (clocks > 1 && room > 1) {
        const uint8_t* pattern = tables_.envelopeIncrement[rate];
        const int largest = std::max(1, int(*std::max_element(pattern, pattern + 8)));
        const uint32_t n = std::min(clocks, uint32_t(room / largest));
        if (n > 1) {
          slot.attenuation += int(incrementsAfter(rate, from >> shift, n));
          from = ((from >> shift) + n) << shift;
          moved_ = true;
          continue;
        }
      }
    }
    from = step;
    const uint32_t counter = step & pc98::envelopeCounterMask;
    const int inc = pc98::envelopeIncrementAt(tables_, rate, counter);
    slot.attenuation = pc98::envelopeAfterStep(slot.phase, slot.attenuation, rate, inc, false);
    slot.phase = pc98::envelopePhaseAfterStep(slot.phase, slot.attenuation, slot.sustainLevel);
    moved_ = true;
  }
}

void FmRelease::takeKeys() {
  keysWritten_ = false;
  for (auto& channel : slots_) {
    for (Slot& slot : channel) {
      if (slot.keyWritten == slot.keyed) continue;
      catchUp(slot);
      slot.keyed = slot.keyWritten;
      moved_ = true;
      if (!slot.keyed) {
        slot.phase = pc98::EnvelopeRelease;
      } else if (slot.rate[pc98::EnvelopeAttack] >= 62) {
        slot.attenuation = 0;
        slot.phase = pc98::envelopePhaseAfterStep(pc98::EnvelopeAttack, 0, slot.sustainLevel);
      } else {
        slot.phase = pc98::EnvelopeAttack;
      }
    }
  }
}

// The next `count` native samples: the key changes written before them are
// taken at the first, the envelope moves at every third from power-on.
void FmRelease::advanceSamples(int64_t count) {
  if (count <= 0) return;
  if (keysWritten_) takeKeys();
  samples_ += count;
  const uint32_t steps = uint32_t(samples_ / pc98::samplesPerEnvelopeStep);
  if (steps != counter_) {
    counter_ = steps;
    if (!lazy_) catchUpAll();
  }
  nextTick_ += count * spacing_;
}

void FmRelease::sample() {
  advanceSamples(1);
  noteSilence(nextTick_ - spacing_);
}

bool FmRelease::attacking() const {
  for (const auto& channel : slots_) {
    for (const Slot& slot : channel) {
      if (slot.phase == pc98::EnvelopeAttack && slot.rate[pc98::EnvelopeAttack] >= 2) return true;
    }
  }
  return false;
}

bool FmRelease::silent() const {
  for (int ch = 0; ch < pc98::fmChannels; ++ch) {
    const uint8_t sums = carriers[registers_.algorithm(ch)];
    for (int s = 0; s < pc98::fmSlots; ++s) {
      const Slot& slot = slots_[ch][s];
      if ((sums >> s & 1) && slot.attenuation + slot.totalLevel < pc98::silentAttenuation)
        return false;
    }
  }
  return true;
}

// After the levels of the sample at `tick` are set: where the silence
// begins or ends.
void FmRelease::noteSilence(int64_t tick) {
  if (!moved_) return;
  moved_ = false;
  const bool quiet = silent();
  if (quiet && silentTick_ < 0) silentTick_ = tick;
  if (!quiet) {
    silentTick_ = -1;
    soundedSinceKeyOn_ = true;
  }
}

// The samples before `tick`: in one stretch, or one by one, looking at
// the silence after each.
void FmRelease::advanceTo(int64_t tick, bool lookAtEach) {
  const int64_t count = tick > nextTick_ ? (tick - nextTick_ + spacing_ - 1) / spacing_ : 0;
  if (!lookAtEach) {
    advanceSamples(count);
    return;
  }
  for (int64_t i = 0; i < count; ++i) sample();
}

pc98::Time FmRelease::silentFrom(pc98::Time limit) {
  // Writes made at one moment by two threads land in the order of their
  // moments, as in FmSound.
  std::stable_sort(writes_.begin(), writes_.end(),
                   [](const Pending& a, const Pending& b) { return a.tick < b.tick; });
  // Up to the last key-on the envelopes go in stretches from write to
  // write; from there sample by sample, for the moment the sound ends.
  size_t lastKeyOn = writes_.size();
  for (size_t i = 0; i < writes_.size(); ++i) {
    if (writes_[i].reg == 0x28 && (writes_[i].value & 0xF0) && (writes_[i].value & 3) != 3)
      lastKeyOn = i;
  }
  if (lastKeyOn == writes_.size()) return 0;  // nothing ever sounded
  for (size_t i = 0; i < writes_.size(); ++i) {
    advanceTo(writes_[i].tick, i > lastKeyOn);
    apply(writes_[i]);
    if (i == lastKeyOn) {
      catchUpAll();
      lazy_ = false;
      moved_ = true;
      silentTick_ = 0;
    }
  }
  const int64_t end = pc98::ticksAt(limit);
  // Decay, sustain and release only soften: the sound is over once it is
  // silent with no key change and no attack to come.
  while (nextTick_ < end && (silentTick_ < 0 || keysWritten_ || attacking())) sample();
  if (silentTick_ < 0) return limit;
  // Silent all the time since the last key-on: the silence began before,
  // which the stretches do not tell.
  if (!soundedSinceKeyOn_) exact_ = false;
  // Ticks back to nanoseconds: 15,625 ns are 312 ticks.
  return silentTick_ / 312 * 15625 + (silentTick_ % 312 * 15625 + 311) / 312;
}

}  // namespace songtools
