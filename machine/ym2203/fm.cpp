#include "machine/ym2203/fm.hpp"

#include <algorithm>
#include <bit>

namespace pc98 {

namespace {

// Slot index (S1..S4 = 0..3) of the parameter offsets 0, 4, 8, C.
constexpr int SlotOfOffset[4] = {0, 2, 1, 3};

static_assert(silentLevel + 2176 <= 2 * (2176 + (13 << 8)));

// The DAC's floating-point format: ten significant bits (a signed mantissa)
// and a three-bit exponent, so large values lose their low bits. The sum of
// the three channels saturates at the format's ends, -32768 and +32704
// (mantissa 511 at the largest exponent).
int dacOutput(int sum) {
  sum = std::clamp(sum, -32768, 32767);
  const unsigned magnitude = unsigned(sum < 0 ? ~sum : sum);  // below 32768
  const int exponent = int(std::bit_width(magnitude >> 9));   // 0..6
  return (sum >> exponent) << exponent;
}

}  // namespace

Ym2203Fm::Ym2203Fm() : tables_(&fmTables()) {
  for (int p = 0; p < 1024; ++p) {
    const int quarter = (p & 256) ? 255 - (p & 255) : (p & 255);
    sine_[p] = uint16_t(tables_->logSine[quarter] + ((p & 512) ? linearNegative : 0));
  }
  for (int att = 0; att < linearNegative; ++att) {
    const int v = att >> 8 >= 13 ? 0 : (tables_->exponent[att & 255] << 2) >> (att >> 8);
    linear_[att] = int16_t(v);
    linear_[linearNegative + att] = int16_t(-v);
  }
  reset();
}

void Ym2203Fm::reset() {
  registers_ = {};
  for (int c = 0; c < fmChannels; ++c) {
    channels_[c] = {};
    for (int s = 0; s < fmSlots; ++s) channels_[c].slot[s].index = uint8_t(c * fmSlots + s);
  }
  prescaler_ = 6;
  envelopeDivider_ = 0;
  envelopeCounter_ = 0;
  keysWritten_ = false;
  masksChanged_ = levelsChanged_ = true;
  ssgDue_ = 0;
}

void Ym2203Fm::selectPrescaler(uint8_t address) {
  if (address == 0x2D) prescaler_ = 6;
  if (address == 0x2E) prescaler_ = 3;
  if (address == 0x2F) prescaler_ = 2;
}

void Ym2203Fm::write(uint8_t reg, uint8_t value) {
  if (!registers_.write(reg, value)) return;
  if (reg == 0x28) {
    const int ch = value & 3;
    if (ch == 3) return;
    for (int s = 0; s < fmSlots; ++s) channels_[ch].slot[s].keyWritten = (value >> (4 + s)) & 1;
    keysWritten_ = true;
  } else if (reg == 0x27) {
    updateChannelFrequency(2);
  } else if (reg >= 0x30 && reg < 0xA0) {
    const int ch = reg & 3;
    const int s = SlotOfOffset[(reg >> 2) & 3];
    FmSlot& slot = channels_[ch].slot[s];
    switch (reg & 0xF0) {
      case 0x30:
        updateSlotFrequency(ch, s);
        break;
      case 0x40:
        slot.totalLevel = uint16_t(registers_.totalLevel(ch, s) << 3);
        updateLevel(slot);
        break;
      case 0x90:
        slot.ssgEg = uint8_t(registers_.ssgEg(ch, s));
        updateLevel(slot);
        updateEnvelopeMask(slot);
        updateSsgDue(slot);
        break;
      default:  // 50-80: rates and sustain level
        updateRates(slot, ch, s);
        break;
    }
  } else if (reg >= 0xA0 && reg <= 0xA2) {
    updateChannelFrequency(reg - 0xA0);
  } else if (reg >= 0xA8 && reg <= 0xAA) {
    updateChannelFrequency(2);
  } else if (reg >= 0xB0 && reg <= 0xB2) {
    FmChannel& ch = channels_[reg - 0xB0];
    const int fb = registers_.feedback(reg - 0xB0);
    ch.feedbackShift = uint8_t(10 - fb);
    ch.feedbackMask = int16_t(fb ? -1 : 0);
    ch.algorithm = uint8_t(registers_.algorithm(reg - 0xB0));
  }
}

void Ym2203Fm::updateChannelFrequency(int ch) {
  for (int s = 0; s < fmSlots; ++s) updateSlotFrequency(ch, s);
}

// Phase step: (F-number << block) / 2, plus detune, times the multiple
// (multiple 0 halves it).
void Ym2203Fm::updateSlotFrequency(int ch, int s) {
  int fnum, block;
  if (ch == 2 && s < 3 && registers_.channel3Special()) {
    fnum = registers_.specialFnumber(s);
    block = registers_.specialBlock(s);
  } else {
    fnum = registers_.fnumber(ch);
    block = registers_.block(ch);
  }
  FmSlot& slot = channels_[ch].slot[s];
  const int keyCode = keyCodeOf(block, fnum);
  const int dt = registers_.detune(ch, s);
  const int shift = DetuneTable[dt & 3][keyCode];
  const int base = (((fnum << block) >> 1) + ((dt & 4) ? -shift : shift)) & 0x1FFFF;
  const int mul = registers_.multiple(ch, s);
  slot.step = uint32_t(mul ? base * mul : base >> 1) << 12;
  if (keyCode != slot.keyCode) {
    slot.keyCode = uint8_t(keyCode);
    updateRates(slot, ch, s);
  }
}

// The register's rate doubled (release: four times and one more) and
// key-scaled; a rate of 0 stays 0.
int effectiveRate(const Ym2203Registers& r, int ch, int s, EnvelopePhase phase, int keyCode) {
  int rate = 0;
  switch (phase) {
    case EnvelopeAttack:
      rate = r.attackRate(ch, s);
      break;
    case EnvelopeDecay:
      rate = r.decayRate(ch, s);
      break;
    case EnvelopeSustain:
      rate = r.sustainRate(ch, s);
      break;
    case EnvelopeRelease:
      rate = r.releaseRate(ch, s) * 2 + 1;
      break;
  }
  if (rate == 0) return 0;
  return std::min(63, 2 * rate + (keyCode >> (3 - r.keyScale(ch, s))));
}

// 3 dB steps, 15 = 93 dB.
int sustainAttenuation(const Ym2203Registers& r, int ch, int s) {
  const int sl = r.sustainLevel(ch, s);
  return sl == 15 ? 0x3E0 : sl << 5;
}

void Ym2203Fm::updateRates(FmSlot& slot, int ch, int s) {
  for (EnvelopePhase phase : {EnvelopeAttack, EnvelopeDecay, EnvelopeSustain, EnvelopeRelease})
    slot.rate[phase] = uint8_t(effectiveRate(registers_, ch, s, phase, slot.keyCode));
  slot.sustainLevel = uint16_t(sustainAttenuation(registers_, ch, s));
  updateEnvelopeMask(slot);
}

// Most envelope clocks move no slot: the mask of the slot's rate lets the
// clock pass over it at once.
void Ym2203Fm::updateEnvelopeMask(FmSlot& slot) {
  masksChanged_ = true;
  const int rate = slot.rate[slot.envelopePhase];
  if (rate < 2 || (slot.envelopePhase != EnvelopeAttack && slot.attenuation >= envelopeSilent)) {
    slot.envelopeMask = ~0u;  // never moves
  } else {
    slot.envelopeMask = (1u << envelopeShift(rate)) - 1;
  }
}

void Ym2203Fm::enterDecay(FmSlot& slot) {
  slot.envelopePhase = slot.attenuation >= slot.sustainLevel ? EnvelopeSustain : EnvelopeDecay;
}

void Ym2203Fm::updateLevel(FmSlot& slot) {
  levelsChanged_ = true;
  int envelope = slot.attenuation;
  if ((slot.ssgEg & 8) && slot.ssgInverted) envelope = (0x200 - envelope) & 0x3FF;
  slot.level =
      uint16_t(std::min(silentLevel, std::min(envelopeSilent, envelope + slot.totalLevel) << 2));
}

void Ym2203Fm::takeKeys() {
  for (FmChannel& ch : channels_) {
    for (FmSlot& slot : ch.slot) {
      if (slot.keyWritten == slot.keyed) continue;
      if (slot.keyWritten) {
        keyOn(slot);
      } else {
        keyOff(slot);
      }
      slot.keyed = slot.keyWritten;
    }
  }
}

// Key on restarts the phase and begins the attack from wherever the
// envelope stands (a slot keyed on during its release attacks from there).
void Ym2203Fm::keyOn(FmSlot& slot) {
  slot.phase = 0;
  slot.ssgInverted = (slot.ssgEg & 0x0C) == 0x0C;
  slot.ssgHeld = false;
  if (slot.rate[EnvelopeAttack] >= 62) {
    slot.attenuation = 0;
    enterDecay(slot);
  } else {
    slot.envelopePhase = EnvelopeAttack;
  }
  updateLevel(slot);
  updateEnvelopeMask(slot);
  updateSsgDue(slot);
}

void Ym2203Fm::keyOff(FmSlot& slot) {
  // An inverted SSG-EG envelope releases from the level it shows.
  if ((slot.ssgEg & 8) && slot.ssgInverted)
    slot.attenuation = int16_t((0x200 - slot.attenuation) & 0x3FF);
  slot.ssgInverted = false;
  slot.envelopePhase = EnvelopeRelease;
  updateLevel(slot);
  updateEnvelopeMask(slot);
  updateSsgDue(slot);
}

void Ym2203Fm::stepEnvelopes() {
  envelopeCounter_ = (envelopeCounter_ + 1) & envelopeCounterMask;
  if (masksChanged_) {
    anyEnvelopeMask_ = ~0u;
    movingCount_ = 0;
    for (int i = 0; i < fmChannels * fmSlots; ++i) {
      const uint32_t mask = channels_[i / fmSlots].slot[i % fmSlots].envelopeMask;
      anyEnvelopeMask_ &= mask;
      if (mask != ~0u) moving_[movingCount_++] = uint8_t(i);
    }
    masksChanged_ = false;
  }
  // At counter 0 every slot is looked at (rates 0 and 1 add nothing there).
  if (envelopeCounter_ == 0) {
    for (FmChannel& ch : channels_) {
      for (FmSlot& slot : ch.slot) stepEnvelope(slot);
    }
    return;
  }
  if (envelopeCounter_ & anyEnvelopeMask_) return;
  // A step changes only its own slot's mask; the list is made anew on the
  // next clock.
  for (int i = 0; i < movingCount_; ++i) {
    FmSlot& slot = channels_[moving_[i] / fmSlots].slot[moving_[i] % fmSlots];
    if ((envelopeCounter_ & slot.envelopeMask) == 0) stepEnvelope(slot);
  }
}

// SSG-EG, looked at on every sample for each slot that has it on (those
// with something to do: updateSsgDue): an envelope at 0x200 (48 dB) or
// beyond turns over (alternate: what it shows
// is inverted), stays (hold) or starts again, from phase 0 when it does not
// turn over. A released slot falls silent; a held slot that shows its
// envelope upright stays silent. Over the attack from silence this happens
// on every sample until the envelope passes 0x200: a repeating slot keeps
// its phase at 0, a turning one turns over as often, and alternate with hold
// turns over once.
void Ym2203Fm::ssgEgCycle(FmSlot& slot) {
  if (slot.envelopePhase == EnvelopeRelease) {
    slot.attenuation = envelopeSilent;
    return;
  }
  const bool hold = slot.ssgEg & 1, alternate = slot.ssgEg & 2;
  const bool attacking = slot.envelopePhase == EnvelopeAttack;
  if (alternate && !(hold && slot.ssgHeld)) slot.ssgInverted = !slot.ssgInverted;
  if (hold) {
    slot.ssgHeld = true;
    if (!attacking && !slot.ssgInverted) slot.attenuation = envelopeSilent;
    return;
  }
  if (!alternate) slot.phase = 0;
  if (slot.rate[EnvelopeAttack] >= 62) {
    slot.attenuation = 0;
    enterDecay(slot);
  } else {
    slot.envelopePhase = EnvelopeAttack;
  }
}

// Whether the slot's next SSG-EG look changes anything: it is on and at
// 0x200 or beyond, unless a release has made it silent already, or a hold
// keeps it as it shows (while it attacks, shows its envelope inverted, or
// has fallen silent).
void Ym2203Fm::updateSsgDue(const FmSlot& slot) {
  bool due = (slot.ssgEg & 8) && slot.attenuation >= 0x200;
  if (due && slot.envelopePhase == EnvelopeRelease) {
    due = slot.attenuation != envelopeSilent;
  } else if (due && (slot.ssgEg & 1) && slot.ssgHeld) {
    due = slot.envelopePhase != EnvelopeAttack && !slot.ssgInverted &&
          slot.attenuation != envelopeSilent;
  }
  const uint16_t bit = uint16_t(1u << slot.index);
  ssgDue_ = uint16_t(due ? ssgDue_ | bit : ssgDue_ & ~bit);
}

void Ym2203Fm::checkSsgEg() {
  for (unsigned due = ssgDue_; due; due &= due - 1) {
    const int i = std::countr_zero(due);
    FmSlot& slot = channels_[i / fmSlots].slot[i % fmSlots];
    ssgEgCycle(slot);
    updateLevel(slot);
    updateEnvelopeMask(slot);
    updateSsgDue(slot);
  }
}

// One envelope clock on which the slot's rate moves it.
void Ym2203Fm::stepEnvelope(FmSlot& slot) {
  const int rate = slot.rate[slot.envelopePhase];
  if (!envelopeMovesAt(rate, envelopeCounter_)) return;
  const int inc = envelopeIncrementAt(*tables_, rate, envelopeCounter_);
  slot.attenuation = int16_t(
      envelopeAfterStep(slot.envelopePhase, slot.attenuation, rate, inc, (slot.ssgEg & 8) != 0));
  slot.envelopePhase =
      uint8_t(envelopePhaseAfterStep(slot.envelopePhase, slot.attenuation, slot.sustainLevel));
  updateLevel(slot);
  updateEnvelopeMask(slot);
  if (slot.ssgEg & 8) updateSsgDue(slot);
}

inline int Ym2203Fm::slotOutput(FmSlot& slot, int modulation) {
  slot.phase += slot.step;
  const unsigned p = ((slot.phase >> 22) + unsigned(modulation)) & 1023;
  return linear_[sine_[p] + slot.level];
}

// One channel: every modulator is heard in the same sample it is computed
// (S1, S2, S3, S4 down the connection), S1 also hearing the mean of its own
// last two outputs as feedback. The carriers add up without a clip: four
// full-level carriers reach 4 × 8188.
inline int Ym2203Fm::channelSample(FmChannel& ch) {
  FmSlot* s = ch.slot;
  if (ch.silent) {
    for (int i = 0; i < fmSlots; ++i) s[i].phase += s[i].step;
    ch.slot1Output = ch.feedbackSum = 0;
    return 0;
  }
  const int o1 = slotOutput(s[0], (ch.feedbackSum >> ch.feedbackShift) & ch.feedbackMask);
  ch.feedbackSum = int16_t(ch.slot1Output + o1);
  ch.slot1Output = int16_t(o1);
  int o2, o3, o4, out;
  switch (ch.algorithm & 7) {
    case 0:  // 1 > 2 > 3 > 4
      o2 = slotOutput(s[1], o1 >> 1);
      o3 = slotOutput(s[2], o2 >> 1);
      o4 = slotOutput(s[3], o3 >> 1);
      out = o4;
      break;
    case 1:  // (1 + 2) > 3 > 4
      o2 = slotOutput(s[1], 0);
      o3 = slotOutput(s[2], (o1 + o2) >> 1);
      o4 = slotOutput(s[3], o3 >> 1);
      out = o4;
      break;
    case 2:  // (1 + (2 > 3)) > 4
      o2 = slotOutput(s[1], 0);
      o3 = slotOutput(s[2], o2 >> 1);
      o4 = slotOutput(s[3], (o1 + o3) >> 1);
      out = o4;
      break;
    case 3:  // ((1 > 2) + 3) > 4
      o3 = slotOutput(s[2], 0);
      o2 = slotOutput(s[1], o1 >> 1);
      o4 = slotOutput(s[3], (o2 + o3) >> 1);
      out = o4;
      break;
    case 4:  // (1 > 2) + (3 > 4)
      o3 = slotOutput(s[2], 0);
      o2 = slotOutput(s[1], o1 >> 1);
      o4 = slotOutput(s[3], o3 >> 1);
      out = o2 + o4;
      break;
    case 5:  // 1 > (2 + 3 + 4)
      o3 = slotOutput(s[2], o1 >> 1);
      o2 = slotOutput(s[1], o1 >> 1);
      o4 = slotOutput(s[3], o1 >> 1);
      out = o2 + o3 + o4;
      break;
    case 6:  // (1 > 2) + 3 + 4
      o3 = slotOutput(s[2], 0);
      o2 = slotOutput(s[1], o1 >> 1);
      o4 = slotOutput(s[3], 0);
      out = o2 + o3 + o4;
      break;
    case 7:  // 1 + 2 + 3 + 4
      o3 = slotOutput(s[2], 0);
      o2 = slotOutput(s[1], 0);
      o4 = slotOutput(s[3], 0);
      out = o1 + o2 + o3 + o4;
      break;
    default:
      __builtin_unreachable();
  }
  return out;
}

// The channels are silent when every slot's level is beyond the output's
// reach: their phases still run, no output is looked up.
void Ym2203Fm::updateSilence() {
  for (FmChannel& ch : channels_) {
    ch.silent = true;
    for (const FmSlot& slot : ch.slot) ch.silent = ch.silent && slot.level >= silentLevel;
  }
  levelsChanged_ = false;
}

// Levels move on envelope clocks, SSG-EG checks and writes; the channels'
// silence is looked at again after those.
inline int16_t Ym2203Fm::nextSample() {
  if (ssgDue_) checkSsgEg();
  if (++envelopeDivider_ == samplesPerEnvelopeStep) {
    envelopeDivider_ = 0;
    stepEnvelopes();
  }
  if (levelsChanged_) updateSilence();
  static_assert(fmChannels == 3);
  const int sum =
      channelSample(channels_[0]) + channelSample(channels_[1]) + channelSample(channels_[2]);
  return int16_t(dacOutput(sum));
}

int16_t Ym2203Fm::renderSample() {
  if (keysWritten_) {
    takeKeys();
    keysWritten_ = false;
  }
  return nextSample();
}

void Ym2203Fm::render(int16_t* out, int count) {
  if (count <= 0) return;
  if (keysWritten_) {
    takeKeys();
    keysWritten_ = false;
  }
  for (int i = 0; i < count; ++i) out[i] = nextSample();
}

}  // namespace pc98
