/*
 * Computes single points of a Kaiser-windowed sinc, with besselI0 giving both the window's
 * numerator and the denominator that makes it 1 at the centre.
 */
#include "machine/ym2203/windowed_sinc.hpp"

#include <cmath>

namespace pc98 {

double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

double kaiserSinc(double t, double cutoff, double halfWidth, double beta) {
  const double r = t / halfWidth;
  if (std::abs(r) >= 1.0) return 0.0;
  const double window = besselI0(beta * std::sqrt(1.0 - r * r)) / besselI0(beta);
  const double arg = std::acos(-1.0) * 2.0 * cutoff * t;
  // At the centre the quotient would be 0/0, so its limit is used.
  const double sinc = arg == 0.0 ? 1.0 : std::sin(arg) / arg;
  return 2.0 * cutoff * sinc * window;
}

}  // namespace pc98
