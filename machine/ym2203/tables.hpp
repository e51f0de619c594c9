// The fixed tables of the FM part. The chip computes in the log domain: an
// operator looks up the attenuation of a quarter sine wave, adds its
// envelope attenuation, and turns the sum back into a linear value with an
// exponent table. Both tables are generated here from their mathematical
// definition at the chip's resolution (256 steps a quarter wave, 256 steps
// an octave of attenuation), so rounding and output steps are the chip's.
#pragma once

#include <cstdint>

namespace pc98 {

struct FmTables {
  // -log2(sin(phase)) for the first quarter wave, in 1/256 of a factor of
  // two (one unit = 0.0235 dB): entry i is the phase (i + 0.5) / 1024 of a
  // cycle. 12 bits.
  uint16_t logSine[256];
  // 2^(-f/256) for the fraction f of an attenuation, as an 11-bit mantissa
  // with its leading one (1024..2047 stands for 0.5..1).
  uint16_t exponent[256];
  // Envelope increments: for each effective rate 0..63, the amount added
  // at each of the eight steps of the rate's cycle.
  uint8_t envelopeIncrement[64][8];
};

const FmTables& fmTables();

// The data sheet's detune table: the phase step added for detune 1, 2, 3
// (5, 6, 7 subtract it) at each key code 0..31.
extern const uint8_t DetuneTable[4][32];

}  // namespace pc98
