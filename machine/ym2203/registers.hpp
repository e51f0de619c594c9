// The YM2203's register file, as the chip's data sheet lays it out, with one
// accessor per field. Storing and decoding registers lives here; the
// synthesis (fm.hpp) reads the fields only through these accessors.
//
//  reg      bits        field
//  00-0F                SSG part (tone periods, mixer, levels, envelope)
//  21                   test
//  24-26                timer A high/low, timer B
//  27       7-6         channel 3 mode: 00 normal, 01 special (per-slot
//                       frequencies), 10 CSM; 5-0 timer control
//  28       7-4 1-0     key on/off: slots 4 3 2 1, channel 0-2
//  2D-2F    (address)   prescaler select, taking effect on the address
//                       write alone: 2D FM 1/6, 2E FM 1/3, 2F FM 1/2
//  30-3E    6-4 3-0     DT detune, MUL multiple            } per slot:
//  40-4E    6-0         TL total level (0.75 dB steps)     } reg = base
//  50-5E    7-6 4-0     KS key scale, AR attack rate       }   + slot offset
//  60-6E    4-0         DR decay rate                      }   + channel
//  70-7E    4-0         SR sustain rate                    } slot offsets:
//  80-8E    7-4 3-0     SL sustain level, RR release rate  }  S1 0, S3 4,
//  90-9E    3-0         SSG-EG: enable, attack, alternate, }  S2 8, S4 C;
//                       hold                               }  channel 3 = none
//  A0-A2    7-0         F-number low 8 bits, channel 0-2
//  A4-A6    5-3 2-0     block, F-number high 3 bits (latched: see below)
//  A8-AA    7-0         channel 3 special mode F-number low: A9 S1, AA S2,
//                       A8 S3 (S4 uses A2/A6)
//  AC-AE    5-3 2-0     the same slots' block and F-number high (latched)
//  B0-B2    5-3 2-0     FB slot-1 feedback, algorithm
//
// The high frequency bytes do not act when written: the chip keeps a write
// to A4-A6 in one latch shared by the three channels (and one for AC-AE)
// and moves it into the channel with the next low-byte write, so a
// channel's pitch changes with both bytes at once.
#pragma once

#include <cstdint>

namespace pc98 {

constexpr int fmChannels = 3;
constexpr int fmSlots = 4;  // S1..S4, indexed 0..3

// Register offset of slot s (0 = S1 … 3 = S4) within a parameter block.
constexpr int SlotRegisterOffset[fmSlots] = {0, 8, 4, 12};

struct Ym2203Registers {
  uint8_t bytes[256] = {};     // the value each register holds; A4-A6 and
                               // AC-AE as moved in by the low-byte write
  uint8_t frequencyLatch = 0;  // last write to A4-A6, not yet moved in
  uint8_t specialLatch = 0;    // last write to AC-AE, not yet moved in

  // Stores one data write. Returns false for addresses the FM part does not
  // decode (channel field 3, unused holes).
  bool write(uint8_t reg, uint8_t value);

  uint8_t byte(int reg) const { return bytes[reg & 0xFF]; }
  int field(int reg, int shift, int width) const {
    return (bytes[reg] >> shift) & ((1 << width) - 1);
  }
  int slotReg(int base, int ch, int slot) const { return base + SlotRegisterOffset[slot] + ch; }

  // Global.
  int channel3Mode() const { return field(0x27, 6, 2); }
  bool channel3Special() const { return channel3Mode() != 0; }  // special and CSM

  // Per slot of a channel.
  int detune(int ch, int s) const { return field(slotReg(0x30, ch, s), 4, 3); }
  int multiple(int ch, int s) const { return field(slotReg(0x30, ch, s), 0, 4); }
  int totalLevel(int ch, int s) const { return field(slotReg(0x40, ch, s), 0, 7); }
  int keyScale(int ch, int s) const { return field(slotReg(0x50, ch, s), 6, 2); }
  int attackRate(int ch, int s) const { return field(slotReg(0x50, ch, s), 0, 5); }
  int decayRate(int ch, int s) const { return field(slotReg(0x60, ch, s), 0, 5); }
  int sustainRate(int ch, int s) const { return field(slotReg(0x70, ch, s), 0, 5); }
  int sustainLevel(int ch, int s) const { return field(slotReg(0x80, ch, s), 4, 4); }
  int releaseRate(int ch, int s) const { return field(slotReg(0x80, ch, s), 0, 4); }
  int ssgEg(int ch, int s) const { return field(slotReg(0x90, ch, s), 0, 4); }

  // Per channel.
  int fnumber(int ch) const { return (field(0xA4 + ch, 0, 3) << 8) | bytes[0xA0 + ch]; }
  int block(int ch) const { return field(0xA4 + ch, 3, 3); }
  int feedback(int ch) const { return field(0xB0 + ch, 3, 3); }
  int algorithm(int ch) const { return field(0xB0 + ch, 0, 3); }

  // Channel 3's per-slot frequencies in special mode: S1 A9/AD, S2 AA/AE,
  // S3 A8/AC; S4 keeps the channel's own A2/A6.
  static constexpr int SpecialLowRegister[fmSlots - 1] = {0xA9, 0xAA, 0xA8};
  int specialFnumber(int s) const {
    const int low = SpecialLowRegister[s];
    return (field(low + 4, 0, 3) << 8) | bytes[low];
  }
  int specialBlock(int s) const { return field(SpecialLowRegister[s] + 4, 3, 3); }
};

}  // namespace pc98
