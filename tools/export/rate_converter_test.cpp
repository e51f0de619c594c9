// Rate conversion of the 48 kHz sound: a tone keeps its pitch and level
// at every rate, the length follows the rate, and what lies above the new
// Nyquist frequency does not fold back into the output.
#include "tools/export/rate_converter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One second of a sine of `hz` at 48 kHz, pushed in uneven pieces.
std::vector<float> convertTone(double hz, int rate, double amplitude = 0.5) {
  std::vector<float> in(2 * 48000);
  for (int i = 0; i < 48000; ++i) {
    const float v = float(amplitude * std::sin(2 * M_PI * hz * i / 48000));
    in[2 * size_t(i)] = in[2 * size_t(i) + 1] = v;
  }
  songtools::RateConverter converter(rate);
  std::vector<float> out;
  for (int at = 0, piece = 1; at < 48000; at += piece, piece = piece * 3 % 4001 + 1) {
    converter.push(in.data() + 2 * at, std::min(piece, 48000 - at), out);
  }
  converter.finish(out);
  return out;
}

// Level and frequency of the middle half of a converted tone.
void measure(const std::vector<float>& out, int rate, double& peak, double& hz) {
  const size_t frames = out.size() / 2;
  peak = 0;
  int crossings = 0;
  for (size_t f = frames / 4; f < 3 * frames / 4; ++f) {
    peak = std::max(peak, double(std::fabs(out[2 * f])));
    if (out[2 * f] < 0 && out[2 * f + 2] >= 0) ++crossings;
    EXPECT_EQ(out[2 * f], out[2 * f + 1]);
  }
  hz = crossings / (double(frames) / 2 / rate);
}

TEST(RateConverter, ToneKeepsPitchLevelAndLength) {
  for (int rate : {8000, 22050, 44100, 96000, 192000}) {
    const std::vector<float> out = convertTone(1000, rate);
    EXPECT_EQ(out.size() / 2, size_t(rate)) << rate;
    double peak, hz;
    measure(out, rate, peak, hz);
    EXPECT_NEAR(peak, 0.5, 0.005) << rate;
    EXPECT_NEAR(hz, 1000, 5) << rate;
  }
}

TEST(RateConverter, NothingFoldsBackBelowTheNewNyquist) {
  // 20 kHz lies above 11,025 Hz, the Nyquist frequency of 22,050 Hz.
  const std::vector<float> out = convertTone(20000, 22050);
  double peak, hz;
  measure(out, 22050, peak, hz);
  EXPECT_LT(peak, 0.5 * 1e-3);
}

}  // namespace
