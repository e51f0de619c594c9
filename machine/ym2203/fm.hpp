// The FM part of the YM2203: three channels of four operators (slots),
// computed one native sample at a time the way the chip computes them.
//
// The chip produces one sample every 12 × prescaler master clocks:
// 3,993,600 Hz / 72 = 55,466.67 Hz with the prescaler of register 2D. In
// each sample every slot advances its 20-bit phase, looks up the log of a
// sine at its top 10 bits (plus its modulation), adds its envelope and total
// level, and leaves the log domain through the exponent table: a 14-bit
// signed output. The envelope moves once every three samples. The three
// channels are summed and handed to the DAC, whose floating-point format
// keeps ten significant bits.
//
// Writes are applied between samples (write), in the order given; the caller
// decides at which sample each one lands. Key on/off is a level the
// envelope takes at the start of the next sample, so a key-off and key-on
// written between the same two samples do not restart the note, while a
// key-off that the chip sees for at least one sample does.
#pragma once

#include <cstdint>

#include "machine/ym2203/registers.hpp"
#include "machine/ym2203/tables.hpp"

namespace pc98 {

enum EnvelopePhase : uint8_t { EnvelopeAttack, EnvelopeDecay, EnvelopeSustain, EnvelopeRelease };

constexpr int fmMasterClock = 3'993'600;  // Hz, the PC-9801 sound board's
constexpr int envelopeSilent = 1023;      // attenuation of a silent slot

// The envelope's rules, as the chip below applies them and as anything
// that follows the envelopes without computing the sound applies them too.
//
// The envelope clock: a 12-bit counter that moves once every three samples
// and wraps, so that every 3 × 4096 samples it stands where it stood.
constexpr uint32_t envelopeCounterMask = 0xFFF;
constexpr int samplesPerEnvelopeStep = 3;
constexpr int envelopeCycle = samplesPerEnvelopeStep * int(envelopeCounterMask + 1);  // samples

// Level (log-sine units, four to an envelope step) from which a slot puts
// out 0 at any phase: the exponent's 13 bits are all shifted away. Below it
// the slot's peaks still reach ±1, and neither the carriers' sum nor the
// DAC turns a value other than 0 into 0: a channel is silent exactly when
// all its carriers are at this level.
constexpr int silentLevel = 13 << 8;
constexpr int silentAttenuation = silentLevel >> 2;  // envelope + total level, 832 steps (78 dB)

// Key code: the block and two note bits from the top of the F-number, by
// the data sheet's note-select rule.
constexpr int keyCodeOf(int block, int fnum) {
  const int f11 = (fnum >> 10) & 1, f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1,
            f8 = (fnum >> 7) & 1;
  const int n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
  return (block << 2) | (f11 << 1) | n3;
}

// A slot's effective rates (0..63) for each envelope phase, from its
// registers and key code, and the attenuation at which its decay turns to
// sustain.
int effectiveRate(const Ym2203Registers& r, int ch, int s, EnvelopePhase phase, int keyCode);
int sustainAttenuation(const Ym2203Registers& r, int ch, int s);

// The envelope of rate r moves on every 2^shift-th envelope clock, at the
// counter values whose low `shift` bits are 0, by the increment its step
// pattern has at the counter's next three bits (of the 12-bit counter: the
// slowest rates see only the first two or four steps of their pattern).
constexpr int envelopeShift(int rate) { return rate < 44 ? 11 - (rate >> 2) : 0; }
constexpr bool envelopeMovesAt(int rate, uint32_t counter) {
  return (counter & ((1u << envelopeShift(rate)) - 1)) == 0;
}
inline int envelopeIncrementAt(const FmTables& t, int rate, uint32_t counter) {
  return t.envelopeIncrement[rate][(counter >> envelopeShift(rate)) & 7];
}

// The attenuation after a clock on which the envelope moves by `inc`. The
// attack closes in on 0 dB exponentially: each step removes a sixteenth
// (times the increment) of what is left, rates 62 and 63 reach it at once.
// Decay, sustain and release add the increment up to silence; an SSG-EG
// envelope adds four times as much, below 0x200 only.
constexpr int envelopeAfterStep(int phase, int attenuation, int rate, int inc, bool ssg) {
  if (phase == EnvelopeAttack) {
    if (rate >= 62) return 0;
    const int att = inc ? attenuation + ((~attenuation * inc) >> 4) : attenuation;
    return att < 0 ? 0 : att;
  }
  if (!ssg) return attenuation + inc < envelopeSilent ? attenuation + inc : envelopeSilent;
  return attenuation < 0x200 ? attenuation + 4 * inc : attenuation;
}

// The phase after the envelope moved to `attenuation`: the attack at 0 dB
// turns to decay (or at once to sustain, for a sustain level of 0), the
// decay at the sustain level to sustain.
constexpr int envelopePhaseAfterStep(int phase, int attenuation, int sustainLevel) {
  if (phase == EnvelopeAttack && attenuation <= 0)
    return attenuation >= sustainLevel ? EnvelopeSustain : EnvelopeDecay;
  if (phase == EnvelopeDecay && attenuation >= sustainLevel) return EnvelopeSustain;
  return phase;
}

struct FmSlot {
  uint32_t phase = 0;                    // the chip's 20-bit phase in the top 20 bits
  uint32_t step = 0;                     // phase added per sample, the same scale
  uint16_t level = envelopeSilent << 2;  // envelope + total level, log-sine units (4 a step)
  uint32_t envelopeMask = ~0u;           // the envelope moves when the counter & mask is 0
  int16_t attenuation = envelopeSilent;  // envelope, 10 bits of 0.09375 dB
  uint8_t envelopePhase = EnvelopeRelease;
  bool keyed = false;         // key state the envelope follows
  bool keyWritten = false;    // last state written to 28, taken next sample
  uint8_t keyCode = 0;        // block and note bits, 0..31
  uint8_t rate[4] = {};       // effective rate 0..63 per envelope phase
  uint16_t sustainLevel = 0;  // attenuation at which decay turns to sustain
  uint16_t totalLevel = 0;    // TL in envelope steps (8 per TL step)
  uint8_t ssgEg = 0;          // SSG-EG bits; bit 3 enables
  bool ssgInverted = false;   // SSG-EG shows the envelope upside down
  bool ssgHeld = false;       // SSG-EG reached its hold
  uint8_t index = 0;          // channel × 4 + slot
};

struct FmChannel {
  FmSlot slot[fmSlots];       // S1..S4
  int16_t slot1Output = 0;    // S1's last output
  int16_t feedbackSum = 0;    // S1's last two outputs added
  bool silent = true;         // every slot's level puts out 0
  uint8_t feedbackShift = 0;  // 10 - FB
  int16_t feedbackMask = 0;   // 0 without feedback, else all ones
  uint8_t algorithm = 0;
};

class Ym2203Fm {
 public:
  Ym2203Fm();

  void reset();
  // One data write to register reg.
  void write(uint8_t reg, uint8_t value);
  // An address write of 2D, 2E or 2F: the prescaler select.
  void selectPrescaler(uint8_t address);
  int prescaler() const { return prescaler_; }  // 6, 3 or 2
  int sampleRateTimes12() const { return fmMasterClock / prescaler_; }
  double sampleRate() const { return fmMasterClock / (12.0 * prescaler_); }

  // One native sample as the DAC puts it out (16-bit range).
  int16_t renderSample();
  void render(int16_t* out, int count);

  const Ym2203Registers& registers() const { return registers_; }
  const FmChannel& channel(int c) const { return channels_[c]; }

 private:
  void updateSlotFrequency(int ch, int s);
  void updateChannelFrequency(int ch);
  void updateRates(FmSlot& slot, int ch, int s);
  void updateLevel(FmSlot& slot);
  void updateEnvelopeMask(FmSlot& slot);
  void updateSilence();
  void enterDecay(FmSlot& slot);
  void takeKeys();
  void keyOn(FmSlot& slot);
  void keyOff(FmSlot& slot);
  void stepEnvelopes();
  void stepEnvelope(FmSlot& slot);
  void ssgEgCycle(FmSlot& slot);
  void updateSsgDue(const FmSlot& slot);
  void checkSsgEg();
  int slotOutput(FmSlot& slot, int modulation);
  [[gnu::always_inline]] int channelSample(FmChannel& ch);
  [[gnu::always_inline]] int16_t nextSample();

  const FmTables* tables_;
  // logSine over a whole wave (the quarter mirrored), with the second half
  // marked negative by linearNegative.
  uint16_t sine_[1024] = {};
  // Output for every sum of log-sine and level: the exponent table shifted
  // by the sum's octave, as the chip shifts it; from linearNegative on the
  // same values negated.
  static constexpr int linearNegative = 2176 + (13 << 8);
  int16_t linear_[2 * linearNegative] = {};
  Ym2203Registers registers_;
  FmChannel channels_[fmChannels];
  int prescaler_ = 6;
  int envelopeDivider_ = 0;       // samples since the last envelope step, 0..2
  uint32_t envelopeCounter_ = 0;  // envelope steps since reset
  bool keysWritten_ = false;      // a key write waits for the next sample
  // The envelope masks of all slots ANDed: an envelope clock whose counter
  // shares a bit with it moves no slot. masksChanged_ asks to make it anew.
  uint32_t anyEnvelopeMask_ = 0;
  bool masksChanged_ = true;
  // The slots an envelope clock can move (mask other than all ones), as
  // channel × 4 + slot, in that order; movingCount_ of them.
  uint8_t moving_[fmChannels * fmSlots] = {};
  int movingCount_ = 0;
  bool levelsChanged_ = true;  // a level moved: the channels' silence is looked at again
  // The slots (bit channel × 4 + slot) whose SSG-EG has something to do
  // at the next sample: on, at 0x200 or beyond, and not at rest there (a
  // released slot already silent, a held one that stays as it shows).
  // Only these are looked at: a slot without SSG-EG costs nothing for it.
  uint16_t ssgDue_ = 0;
};

}  // namespace pc98
