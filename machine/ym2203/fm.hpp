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

struct FmSlot {
  uint32_t phase = 0;                    // the chip's 20-bit phase in the top 20 bits
  uint32_t step = 0;                     // phase added per sample, the same scale
  uint16_t level = envelopeSilent << 2;  // envelope + total level, log-sine units (4 a step)
  uint32_t envelopeMask = ~0u;           // the envelope moves when the counter & mask is 0
  int16_t attenuation = envelopeSilent;  // envelope, 10 bits of 0.09375 dB
  uint8_t envelopePhase = EnvelopeRelease;
  bool keyed = false;                    // key state the envelope follows
  bool keyWritten = false;               // last state written to 28, taken next sample
  uint8_t keyCode = 0;                   // block and note bits, 0..31
  uint8_t rate[4] = {};                  // effective rate 0..63 per envelope phase
  uint16_t sustainLevel = 0;             // attenuation at which decay turns to sustain
  uint16_t totalLevel = 0;               // TL in envelope steps (8 per TL step)
  uint8_t ssgEg = 0;                     // SSG-EG bits; bit 3 enables
  bool ssgInverted = false;              // SSG-EG shows the envelope upside down
  bool ssgHeld = false;                  // SSG-EG reached its hold
};

struct FmChannel {
  FmSlot slot[fmSlots];            // S1..S4
  int16_t slot1Output = 0;          // S1's last output
  int16_t feedbackSum = 0;          // S1's last two outputs added
  bool silent = true;               // every slot's level puts out 0
  uint8_t feedbackShift = 0;        // 10 - FB
  int16_t feedbackMask = 0;         // 0 without feedback, else all ones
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
  int envelopeDivider_ = 0;     // samples since the last envelope step, 0..2
  uint32_t envelopeCounter_ = 0;  // envelope steps since reset
  bool keysWritten_ = false;    // a key write waits for the next sample
  // The envelope masks of all slots ANDed: an envelope clock whose counter
  // shares a bit with it moves no slot. masksChanged_ asks to make it anew.
  uint32_t anyEnvelopeMask_ = 0;
  bool masksChanged_ = true;
  // The slots an envelope clock can move (mask other than all ones), as
  // channel × 4 + slot, in that order; movingCount_ of them.
  uint8_t moving_[fmChannels * fmSlots] = {};
  int movingCount_ = 0;
  bool levelsChanged_ = true;
  int ssgSlots_ = 0;            // slots with SSG-EG on   // a level moved: the channels' silence is looked at again
};

}  // namespace pc98
