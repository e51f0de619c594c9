#include "machine/ym2203/resampler.hpp"

#include <cmath>

#include "machine/ym2203/fm.hpp"

namespace pc98 {

namespace {

constexpr double cutoffHz = 21000.0;  // half-amplitude point
constexpr double kaiserBeta = 8.0;    // about 80 dB in the stopband

double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

}  // namespace

void ResamplingFilter::design(int forPrescaler) {
  prescaler = forPrescaler;
  spacing = 60 * forPrescaler;
  half = int(reachTicks / spacing);
  const int taps = 2 * half;
  coefficients.assign(size_t(spacing) * size_t(taps), 0.0f);
  const double pi = std::acos(-1.0);
  const double nativeRate = fmMasterClock / (12.0 * forPrescaler);
  const double fc = cutoffHz / nativeRate;  // cycles per native sample
  const double window0 = besselI0(kaiserBeta);
  std::vector<double> h(static_cast<size_t>(taps));
  for (int offset = 0; offset < spacing; ++offset) {
    const double frac = double(offset) / spacing;
    double sum = 0.0;
    for (int k = 0; k < taps; ++k) {
      const double t = (k - half + 1) - frac;  // distance of the sample from the position
      const double x = t / half;
      const double window = std::abs(x) >= 1.0 ? 0.0 : besselI0(kaiserBeta * std::sqrt(1.0 - x * x)) / window0;
      const double arg = 2.0 * fc * t;
      const double sinc = arg == 0.0 ? 1.0 : std::sin(pi * arg) / (pi * arg);
      h[size_t(k)] = 2.0 * fc * sinc * window;
      sum += h[size_t(k)];
    }
    // Each set sums to one: a constant passes unchanged at every position.
    float* out = &coefficients[size_t(offset) * size_t(taps)];
    for (int k = 0; k < taps; ++k) out[k] = float(h[size_t(k)] / sum);
  }
}

}  // namespace pc98
