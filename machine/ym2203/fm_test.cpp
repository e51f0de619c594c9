// The FM model measured from its output: pitch, algorithms, levels and
// envelope timing against the chip's published behaviour.
#include "machine/ym2203/fm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <set>

#include "machine/ym2203/testing/signal.hpp"

namespace pc98 {
namespace {

using namespace fmtest;

constexpr double nativeRate = 3993600.0 / 72.0;

// The data sheet's pitch formula: f = F-number × 2^(block - 1) × φM / (72 × 2^20),
// for multiple 1.
double formulaPitch(int block, int fnum) {
  return fnum * std::exp2(block - 1) * 3993600.0 / (72.0 * 1048576.0);
}

// A single sine on slot S4 of channel 0 (algorithm 7, the other slots silent).
void singleCarrier(Ym2203Fm& chip, const SlotVoice& v, int block, int fnum) {
  chip.write(0xB0, 0x07);
  for (int s = 0; s < 3; ++s) silenceSlot(chip, 0, s);
  setSlot(chip, 0, 3, v);
  setFrequency(chip, 0, block, fnum);
}

TEST(FmPitch, FollowsTheFnumberFormula) {
  struct Case {
    int block, fnum, dtMul;
    double expected;
  };
  const double step = nativeRate / 1048576.0;  // Hz per phase step
  const Case cases[] = {
      {4, 1040, 0x01, formulaPitch(4, 1040)},
      {0, 618, 0x01, formulaPitch(0, 618)},
      {7, 1167, 0x01, formulaPitch(7, 1167)},
      {4, 1040, 0x00, formulaPitch(4, 1040) / 2},  // multiple 0 is a half
      {4, 1040, 0x03, formulaPitch(4, 1040) * 3},
      // Detune 3 at key code 18 (block 4, F-number 1040) adds 9 steps; 7 takes them away.
      {4, 1040, 0x31, formulaPitch(4, 1040) + 9 * step},
      {4, 1040, 0x71, formulaPitch(4, 1040) - 9 * step},
  };
  for (const Case& c : cases) {
    Ym2203Fm chip;
    SlotVoice v;
    v.dtMul = c.dtMul;
    singleCarrier(chip, v, c.block, c.fnum);
    keyOn(chip, 0, 0x8);
    const double f = measureFrequency(renderNative(chip, int(nativeRate * 4)), nativeRate);
    EXPECT_NEAR(f, c.expected, 0.002)
        << "block " << c.block << " fnum " << c.fnum << " dt/mul " << c.dtMul;
  }
  // F-number 1040 is the table's rounding of 1039.76: A plays 0.104 Hz (0.4 cent) sharp.
  EXPECT_NEAR(formulaPitch(4, 1040), 440.104, 0.001);
}

// Which slots (1..4) are carriers, and which slot feeds which carrier
// directly, for each algorithm (the data sheet's connection diagrams).
struct Algorithm {
  std::set<int> carriers;
  std::set<std::pair<int, int>> intoCarriers;  // (modulator, carrier)
};
const Algorithm Algorithms[8] = {
    {{4}, {{3, 4}}},
    {{4}, {{3, 4}}},
    {{4}, {{1, 4}, {3, 4}}},
    {{4}, {{2, 4}, {3, 4}}},
    {{2, 4}, {{1, 2}, {3, 4}}},
    {{2, 3, 4}, {{1, 2}, {1, 3}, {1, 4}}},
    {{2, 3, 4}, {{1, 2}}},
    {{1, 2, 3, 4}, {}},
};

// Channel 0 with algorithm alg and only the slots in `on` sounding.
std::vector<float> renderSlots(int alg, std::set<int> on) {
  Ym2203Fm chip;
  chip.write(0xB0, uint8_t(alg));
  for (int s = 1; s <= 4; ++s) {
    SlotVoice v;
    v.dtMul = s;  // each slot its own harmonic
    v.tl = on.count(s) ? 0 : 127;
    setSlot(chip, 0, s - 1, v);
  }
  setFrequency(chip, 0, 4, 1040);
  keyOn(chip, 0);
  return renderNative(chip, 2000);
}

bool silent(const std::vector<float>& x) {
  for (float v : x) {
    if (v != 0) return false;
  }
  return true;
}

TEST(FmAlgorithms, CarriersAndDirectModulation) {
  for (int alg = 0; alg < 8; ++alg) {
    const Algorithm& a = Algorithms[alg];
    for (int s = 1; s <= 4; ++s) {
      EXPECT_EQ(!silent(renderSlots(alg, {s})), a.carriers.count(s) == 1)
          << "algorithm " << alg << " slot " << s;
    }
    for (int c : a.carriers) {
      const std::vector<float> alone = renderSlots(alg, {c});
      for (int m = 1; m <= 4; ++m) {
        if (m == c || a.carriers.count(m)) continue;
        const bool changed = renderSlots(alg, {m, c}) != alone;
        EXPECT_EQ(changed, a.intoCarriers.count({m, c}) == 1)
            << "algorithm " << alg << ": slot " << m << " into slot " << c;
      }
    }
  }
}

TEST(FmAlgorithms, ChainNeedsEveryLinkSounding) {
  // Algorithm 0: slot 1 reaches the output only through 2 and 3.
  EXPECT_EQ(renderSlots(0, {1, 3, 4}), renderSlots(0, {3, 4}));
  EXPECT_NE(renderSlots(0, {1, 2, 3, 4}), renderSlots(0, {2, 3, 4}));
}

TEST(FmAlgorithms, FeedbackAddsHarmonicsToSlot1) {
  auto render = [](int feedback) {
    Ym2203Fm chip;
    chip.write(0xB0, uint8_t((feedback << 3) | 7));
    for (int s = 1; s < 4; ++s) silenceSlot(chip, 0, s);
    setSlot(chip, 0, 0, SlotVoice{});
    setFrequency(chip, 0, 4, 1040);
    keyOn(chip, 0, 0x1);
    return renderNative(chip, 4000);
  };
  // Against a sine of the same phase (the phase advances before the sample
  // reads it): no feedback is the pure sine.
  auto distortion = [](const std::vector<float>& x) {
    double peak = 0, err = 0;
    for (float v : x) peak = std::max(peak, double(std::fabs(v)));
    for (size_t i = 0; i < x.size(); ++i) {
      const double sine = peak * std::sin(2 * std::acos(-1.0) * 8320.0 * double(i + 1) / 1048576.0);
      err = std::max(err, std::fabs(x[i] - sine));
    }
    return err / peak;
  };
  EXPECT_LT(distortion(render(0)), 0.01);
  EXPECT_GT(distortion(render(6)), 0.2);
}

TEST(FmLevels, TotalLevelStepsAreThreeQuartersOfADecibel) {
  double full = 0;
  for (int tl : {0, 8, 16, 40}) {
    Ym2203Fm chip;
    SlotVoice v;
    v.tl = tl;
    singleCarrier(chip, v, 4, 1040);
    keyOn(chip, 0, 0x8);
    double peak = 0;
    for (float x : renderNative(chip, 2000)) peak = std::max(peak, double(std::fabs(x)));
    if (tl == 0) {
      full = peak;
      // The full-scale slot of the chip: 14-bit output, ten significant bits at the DAC.
      EXPECT_NEAR(peak, 8168, 16);
    } else {
      EXPECT_NEAR(decibels(peak, full), -0.75 * tl, 0.15) << "TL " << tl;
    }
  }
}

// A channel's carriers add up without a clip; only the sum of the three
// channels meets the DAC's ends: -32768 and +32704, the largest positive
// value of its format (mantissa 511, exponent 6). Four full-level carriers
// in one channel reach 4 × 8168 = 32672 at the sine's top, which the DAC's
// ten significant bits round down (toward minus infinity) to a step of 64.
TEST(FmLevels, CarriersAddUnclippedUpToTheDacsEnds) {
  struct Case {
    int channels;      // channels sounding the same four-carrier chord
    int peak, trough;  // the extreme outputs expected
  };
  const Case cases[] = {{1, 32640, -32704}, {3, 32704, -32768}};
  for (const Case& c : cases) {
    Ym2203Fm chip;
    for (int ch = 0; ch < c.channels; ++ch) {
      chip.write(uint8_t(0xB0 + ch), 0x07);
      for (int s = 0; s < 4; ++s) setSlot(chip, ch, s, SlotVoice{});
      setFrequency(chip, ch, 4, 1040);
      keyOn(chip, ch);
    }
    std::vector<int16_t> out(4000);
    chip.render(out.data(), int(out.size()));
    const auto [low, high] = std::minmax_element(out.begin(), out.end());
    EXPECT_EQ(*high, c.peak) << c.channels << " channels";
    EXPECT_EQ(*low, c.trough) << c.channels << " channels";
    for (int16_t v : out)
      ASSERT_EQ(v % (std::abs(v) >= 16384 ? 64 : 1), 0) << "not a DAC value: " << v;
  }
}

// The model keeps what it looks up between samples (silent channels, the
// slots an envelope clock can move) inside itself, so a copy taken in the
// middle of a note goes on exactly as the original does.
TEST(FmState, ACopyGoesOnAsTheOriginal) {
  Ym2203Fm chip;
  SlotVoice v;
  v.dr = 12;
  v.sr = 4;
  v.slRr = 0x57;
  for (int ch = 0; ch < 3; ++ch) {
    chip.write(uint8_t(0xB0 + ch), uint8_t((3 << 3) | (ch + 3)));
    for (int s = 0; s < 4; ++s) setSlot(chip, ch, s, v);
    setFrequency(chip, ch, 4, 618 + 100 * ch);
    keyOn(chip, ch);
  }
  std::vector<int16_t> before(3000);
  chip.render(before.data(), int(before.size()));
  Ym2203Fm copy = chip;
  std::vector<int16_t> original(60000), copied(60000);
  chip.render(original.data(), 30000);
  copy.render(copied.data(), 30000);
  keyOff(chip, 1);
  keyOff(copy, 1);
  chip.render(original.data() + 30000, 30000);
  copy.render(copied.data() + 30000, 30000);
  EXPECT_EQ(copied, original);
}

// Envelope steps per envelope clock (every third sample) at effective rate
// r: below 48 one step on 4..7 of every eight clocks of the rate's counter,
// the counter dividing by two for every four rates below 44; from 48 on
// 1 to 1.75 steps, doubling every four rates; from 60 on eight.
double stepsPerClock(int r) {
  if (r >= 60) return 8;
  if (r >= 48) return (1 + (r % 4) / 4.0) * std::exp2(r / 4 - 12);
  return (4 + r % 4) / 8.0 / std::exp2(std::max(0, 11 - r / 4));
}

struct EnvelopeCase {
  int rate;      // DR or AR register
  int keyScale;  // KS
  int block;
  int effective;  // 2 × rate + key code >> (3 - KS); key code 18 at block 4, 26 at block 6
};

// The decay falls linearly in dB at 0.09375 dB a step.
TEST(FmEnvelope, DecayTimesFollowTheRateTable) {
  const EnvelopeCase cases[] = {
      {8, 0, 4, 18}, {8, 3, 4, 34}, {12, 1, 4, 28}, {10, 2, 6, 33}, {22, 0, 4, 46}, {25, 0, 6, 53},
  };
  for (const EnvelopeCase& c : cases) {
    Ym2203Fm chip;
    SlotVoice v;
    v.ksAr = (c.keyScale << 6) | 31;
    v.dr = c.rate;
    v.slRr = 0xFF;  // sustain level 93 dB: the decay runs down to it
    singleCarrier(chip, v, c.block, 1040);
    keyOn(chip, 0, 0x8);
    const double expected = -stepsPerClock(c.effective) * 0.09375 * nativeRate / 3;  // dB/s
    const double seconds = std::min(30.0, 60 / -expected);
    const int window = c.block == 6 ? 32 : 128;
    const auto levels = peaks(renderNative(chip, int(seconds * nativeRate)), window);
    const double slope = decaySlope(levels, 8168, window / nativeRate, -6, -40);
    EXPECT_NEAR(slope / expected, 1.0, 0.02)
        << "rate " << c.rate << " KS " << c.keyScale << " block " << c.block;
  }
}

// The attack closes in exponentially: each step removes a sixteenth of the
// attenuation left (rounded up), so it takes a fixed number of steps from
// silence to full level whatever the rate.
int attackSteps() {
  int att = 1023, steps = 0;
  while (att > 0) {
    att += (~att) >> 4;
    ++steps;
  }
  return steps;
}

TEST(FmEnvelope, AttackTimesFollowTheRateTable) {
  const EnvelopeCase cases[] = {{8, 0, 4, 18}, {12, 1, 4, 28}, {10, 3, 4, 38}, {21, 0, 6, 45}};
  for (const EnvelopeCase& c : cases) {
    Ym2203Fm chip;
    SlotVoice v;
    v.ksAr = (c.keyScale << 6) | c.rate;
    singleCarrier(chip, v, c.block, 1040);
    keyOn(chip, 0, 0x8);
    const double expected = attackSteps() / stepsPerClock(c.effective) * 3 / nativeRate;
    const int window = c.block == 6 ? 32 : 128;
    const auto levels =
        peaks(renderNative(chip, int(expected * 1.5 * nativeRate) + 4 * window), window);
    const double t = timeToReach(levels, 8168, window / nativeRate, 0.05);
    EXPECT_NEAR(t / expected, 1.0, 0.03) << "rate " << c.rate << " KS " << c.keyScale;
  }
}

TEST(FmEnvelope, AttackRate62AndAboveIsImmediate) {
  // Effective rates 60, 62 and 63 at key code 18.
  for (int ar : {29, 30, 31}) {
    Ym2203Fm chip;
    SlotVoice v;
    v.ksAr = ar;
    singleCarrier(chip, v, 4, 1040);
    keyOn(chip, 0, 0x8);
    chip.renderSample();
    const FmSlot& slot = chip.channel(0).slot[3];
    if (ar >= 30) {
      EXPECT_EQ(slot.attenuation, 0) << "AR " << ar;
    } else {
      EXPECT_GT(slot.attenuation, 0);
      renderNative(chip, 12 * 3);  // eight steps a clock: 1023 halves down to 0
      EXPECT_EQ(slot.attenuation, 0);
    }
  }
}

TEST(FmEnvelope, ReleaseAndSustainLevel) {
  // Sustain level 4 = 12 dB: a fast decay stops there, the release goes on down.
  Ym2203Fm chip;
  SlotVoice v;
  v.dr = 31;
  v.slRr = 0x4F;
  singleCarrier(chip, v, 4, 1040);
  keyOn(chip, 0, 0x8);
  const auto held = peaks(renderNative(chip, 20000), 128);
  EXPECT_NEAR(decibels(held.back(), 8168), -12, 0.2);
  keyOff(chip, 0);
  const auto released = peaks(renderNative(chip, 20000), 128);
  EXPECT_EQ(released.back(), 0);
}

}  // namespace
}  // namespace pc98
