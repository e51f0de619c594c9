// When the YM2203's FM sound has died away, found from its register writes
// alone, without computing the sound: an envelope-only model of the twelve
// slots. It follows the chip's envelope by the FM model's own envelope
// rules (fm.hpp): the writes land at the native sample at or after their
// moment (as FmSound applies them), key changes are taken at the start of
// a sample, and the envelope clock moves once every three native samples
// from power-on, its 12-bit counter wrapping, each slot moving by its
// effective rate (the register's rate, key-scaled by the key code) and the
// chip's step pattern at the counter's value. A channel is silent once
// every carrier (the slots its algorithm sums) has envelope and total
// level together at 832 steps of attenuation (78 dB) or more: from there
// the chip puts out 0 at every phase, and below it a carrier's peaks reach
// ±1, which neither the unclipped sum of the carriers nor the DAC loses.
//
// SSG-EG envelopes are not modelled: a run that enables one is told
// apart (exact() false), for the caller to find the end another way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/time.hpp"
#include "machine/ym2203/fm.hpp"
#include "machine/ym2203/registers.hpp"

namespace songtools {

class FmRelease {
 public:
  // The writes of a run from power-on in the order they were made, each
  // with its moment; value < 0: the address alone (a prescaler select).
  void write(pc98::Time when, uint8_t reg, int value);
  void reserve(size_t writes) { writes_.reserve(writes); }
  // Follows the envelopes up to `limit` (ns) after the last write, and
  // says from which moment on the sound is silent for good: the moment of
  // the first native sample of the last silence, 0 when nothing was ever
  // keyed on, or `limit` when the sound is still on there. Call once,
  // after the writes.
  pc98::Time silentFrom(pc98::Time limit);
  // No SSG-EG was enabled: silentFrom is what the chip does.
  bool exact() const { return exact_; }

 private:
  struct Slot {
    int attenuation = pc98::envelopeSilent;  // 10 bits of 0.09375 dB
    int phase = pc98::EnvelopeRelease;
    bool keyed = false;
    bool keyWritten = false;
    int keyCode = 0;
    int rate[4] = {};
    int sustainLevel = 0;
    int totalLevel = 0;  // in attenuation steps
    uint32_t clock = 0;  // the envelope clocks it has been followed through
  };
  struct Pending {
    int64_t tick;
    uint8_t reg;
    int value;
  };

  void apply(const Pending& w);
  void updateRates(int ch, int s);
  void updateKeyCodes(int ch);
  void advanceTo(int64_t tick, bool lookAtEach);
  void advanceSamples(int64_t count);
  int64_t incrementsAfter(int rate, uint32_t k, uint32_t n) const;
  void advanceSlot(Slot& slot, uint32_t from, uint32_t to);
  // The slot followed up to the envelope clock the run stands at.
  void catchUp(Slot& slot);
  void catchUpAll();
  void takeKeys();
  void sample();  // one native sample, looking at the silence after it
  bool silent() const;
  bool attacking() const;
  void noteSilence(int64_t tick);

  const pc98::FmTables& tables_ = pc98::fmTables();
  std::vector<Pending> writes_;
  pc98::Ym2203Registers registers_;
  Slot slots_[pc98::fmChannels][pc98::fmSlots];
  int spacing_ = 360;     // ticks per native sample (prescaler 6)
  int64_t nextTick_ = 0;  // moment of the next native sample
  int64_t samples_ = 0;   // native samples since power-on
  uint32_t counter_ = 0;  // envelope clocks since power-on: one every three samples
  bool keysWritten_ = false;
  // Up to the last key-on a slot is followed only when a write or a key
  // change is about to change it (it goes the same way in one stretch as
  // in many); from there on every slot at every sample.
  bool lazy_ = true;
  bool moved_ = true;       // a level may have changed since the last look
  int64_t silentTick_ = 0;  // first sample of the current silence, -1 while sounding
  bool soundedSinceKeyOn_ = false;
  bool exact_ = true;
};

}  // namespace songtools
