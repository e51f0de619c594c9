#include "machine/ym2203/tables.hpp"

#include <cmath>

namespace pc98 {

const uint8_t DetuneTable[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
     2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,
     5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,  6,  7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

namespace {

// The envelope advances on a cycle of eight steps. Below rate 48 a step adds
// 0 or 1, and the four rates of a group of four add one on 4, 5, 6 or 7 of
// the eight steps, so each rate is 5/4, 6/5, 7/6 of the one before and
// every fourth rate doubles (the counter's shift does the rest). From rate
// 48 on every step adds at least the group's base (1, 2, 4) and the same
// fractions come from doubling the base on 0, 2, 4 or 6 of the steps.
constexpr uint8_t LowRateSteps[4] = {0b01010101, 0b01011101, 0b01110111, 0b01111111};
constexpr uint8_t HighRateSteps[4] = {0b00000000, 0b00010001, 0b01010101, 0b01110111};

bool stepSet(uint8_t pattern, int step) { return (pattern >> (7 - step)) & 1; }

FmTables makeTables() {
  FmTables t{};
  const double pi = std::acos(-1.0);
  for (int i = 0; i < 256; ++i) {
    const double s = std::sin((i + 0.5) * pi / 512.0);
    t.logSine[i] = uint16_t(std::lround(-std::log2(s) * 256.0));
    t.exponent[i] = uint16_t(1024 + std::lround((std::exp2((255 - i) / 256.0) - 1.0) * 1024.0));
  }
  for (int rate = 0; rate < 64; ++rate) {
    for (int step = 0; step < 8; ++step) {
      int inc;
      if (rate < 2) {
        inc = 0;  // rates 0 and 1 never move
      } else if (rate < 48) {
        inc = stepSet(LowRateSteps[rate & 3], step);
      } else if (rate < 60) {
        inc = (1 + stepSet(HighRateSteps[rate & 3], step)) << ((rate >> 2) - 12);
      } else {
        inc = 8;
      }
      t.envelopeIncrement[rate][step] = uint8_t(inc);
    }
  }
  return t;
}

}  // namespace

const FmTables& fmTables() {
  static const FmTables tables = makeTables();
  return tables;
}

}  // namespace pc98
