#include "tools/export/fm_release.hpp"

#include <algorithm>

#include "machine/ym2203/resampler.hpp"

namespace songtools {

namespace {

constexpr int silentAttenuation = 832;
constexpr int SlotOfOffset[4] = {0, 2, 1, 3};  // register offsets 0, 4, 8, C: S1 S3 S2 S4  // envelope + total level: the output is 0

// Key code: the block and two note bits of the F-number (the data sheet's
// note-select rule).
int keyCodeOf(int block, int fnum) {
  const int f11 = (fnum >> 10) & 1, f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1, f8 = (fnum >> 7) & 1;
  const int n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
  return (block << 2) | (f11 << 1) | n3;
}

int effectiveRate(int rate, int keyCode, int keyScale) {
  return rate == 0 ? 0 : std::min(63, 2 * rate + (keyCode >> (3 - keyScale)));
}

// The envelope of rate r moves on every 2^shift-th envelope step, by the
// step pattern of its rate: below 48 one on 4, 5, 6 or 7 of eight steps,
// from 48 the group's base (1, 2, 4) doubled on 0, 2, 4 or 6 of them, 8
// from 60.
int envelopeShift(int rate) { return rate < 44 ? 11 - (rate >> 2) : 0; }
int envelopeIncrement(int rate, int step) {
  constexpr uint8_t low[4] = {0b10101010, 0b10111010, 0b11101110, 0b11111110};
  constexpr uint8_t high[4] = {0b00000000, 0b10001000, 0b10101010, 0b11101110};
  if (rate < 2) return 0;
  if (rate < 48) return (low[rate & 3] >> (7 - step)) & 1;
  if (rate < 60) return (1 + ((high[rate & 3] >> (7 - step)) & 1)) << ((rate >> 2) - 12);
  return 8;
}

// The slots an algorithm sums (S1..S4 as bits 0..3).
constexpr uint8_t carriers[8] = {0x8, 0x8, 0x8, 0x8, 0xA, 0xE, 0xE, 0xF};

}  // namespace

void FmRelease::write(pc98::Time when, uint8_t reg, int value) {
  writes_.push_back({pc98::ticksAt(when), reg, value});
}

void FmRelease::updateRates(int ch, int s) {
  Slot& slot = slots_[ch][s];
  const int ks = registers_.keyScale(ch, s);
  slot.rate[Attack] = effectiveRate(registers_.attackRate(ch, s), slot.keyCode, ks);
  slot.rate[Decay] = effectiveRate(registers_.decayRate(ch, s), slot.keyCode, ks);
  slot.rate[Sustain] = effectiveRate(registers_.sustainRate(ch, s), slot.keyCode, ks);
  slot.rate[Release] = effectiveRate(registers_.releaseRate(ch, s) * 2 + 1, slot.keyCode, ks);
  const int sl = registers_.sustainLevel(ch, s);
  slot.sustainLevel = sl == 15 ? 0x3E0 : sl << 5;
}

void FmRelease::updateKeyCodes(int ch) {
  for (int s = 0; s < pc98::fmSlots; ++s) {
    const bool special = ch == 2 && s < 3 && registers_.channel3Special();
    const int keyCode = special ? keyCodeOf(registers_.specialBlock(s), registers_.specialFnumber(s))
                                : keyCodeOf(registers_.block(ch), registers_.fnumber(ch));
    if (keyCode != slots_[ch][s].keyCode) {
      slots_[ch][s].keyCode = keyCode;
      updateRates(ch, s);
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

// The slot's envelope through the envelope steps after `from` up to `to`:
// only the steps on which its rate moves it.
void FmRelease::advanceSlot(Slot& slot, uint32_t from, uint32_t to) {
  for (;;) {
    const int rate = slot.rate[slot.phase];
    if (rate < 2 || (slot.phase != Attack && slot.attenuation >= 1023)) return;
    const int shift = envelopeShift(rate);
    const uint32_t step = ((from >> shift) + 1) << shift;  // the next step that moves it
    if (step > to || step <= from) return;
    from = step;
    const int inc = envelopeIncrement(rate, int((step >> shift) & 7));
    const int att = slot.attenuation;
    if (slot.phase == Attack) {
      const int next = rate >= 62 ? 0 : att + ((~att * inc) >> 4);
      slot.attenuation = std::max(next, 0);
      if (next <= 0) slot.phase = slot.attenuation >= slot.sustainLevel ? Sustain : Decay;
    } else {
      slot.attenuation = std::min(1023, att + inc);
      if (slot.phase == Decay && slot.attenuation >= slot.sustainLevel) slot.phase = Sustain;
    }
    moved_ = true;
  }
}

void FmRelease::takeKeys() {
  keysWritten_ = false;
  for (auto& channel : slots_) {
    for (Slot& slot : channel) {
      if (slot.keyWritten == slot.keyed) continue;
      slot.keyed = slot.keyWritten;
      moved_ = true;
      if (!slot.keyed) {
        slot.phase = Release;
      } else if (slot.rate[Attack] >= 62) {
        slot.attenuation = 0;
        slot.phase = slot.attenuation >= slot.sustainLevel ? Sustain : Decay;
      } else {
        slot.phase = Attack;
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
  const uint32_t steps = uint32_t(samples_ / 3);
  if (steps != counter_) {
    for (auto& channel : slots_) {
      for (Slot& slot : channel) advanceSlot(slot, counter_, steps);
    }
    counter_ = steps;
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
      if (slot.phase == Attack && slot.rate[Attack] >= 2) return true;
    }
  }
  return false;
}

bool FmRelease::silent() const {
  for (int ch = 0; ch < pc98::fmChannels; ++ch) {
    const uint8_t sums = carriers[registers_.algorithm(ch)];
    for (int s = 0; s < pc98::fmSlots; ++s) {
      const Slot& slot = slots_[ch][s];
      if ((sums >> s & 1) && slot.attenuation + slot.totalLevel < silentAttenuation) return false;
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
  std::stable_sort(writes_.begin(), writes_.end(), [](const Pending& a, const Pending& b) { return a.tick < b.tick; });
  // Up to the last key-on the envelopes go in stretches from write to
  // write; from there sample by sample, for the moment the sound ends.
  size_t lastKeyOn = writes_.size();
  for (size_t i = 0; i < writes_.size(); ++i) {
    if (writes_[i].reg == 0x28 && (writes_[i].value & 0xF0) && (writes_[i].value & 3) != 3) lastKeyOn = i;
  }
  if (lastKeyOn == writes_.size()) return 0;  // nothing ever sounded
  for (size_t i = 0; i < writes_.size(); ++i) {
    advanceTo(writes_[i].tick, i > lastKeyOn);
    apply(writes_[i]);
    if (i == lastKeyOn) {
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
