#include "tools/export/rate_converter.hpp"

#include <algorithm>
#include <cmath>

#include "machine/audio.hpp"

namespace host {

namespace {

constexpr int zeroCrossings = 24;   // of the sinc on each side
constexpr double kaiserBeta = 9.0;  // stopband about 90 dB down
constexpr int tableSteps = 512;     // kernel values per input sample
constexpr double passband = 0.95;   // of the lower Nyquist frequency

// Zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

}  // namespace

RateConverter::RateConverter(int outputRate) : outputRate_(outputRate) {
  const double ratio = std::min(1.0, double(outputRate) / pc98::audioRate);
  cutoff_ = 0.5 * ratio * passband;
  half_ = zeroCrossings / (2.0 * cutoff_);
  const int steps = int(std::ceil(half_ * tableSteps)) + 2;
  table_.resize(size_t(steps));
  const double norm = besselI0(kaiserBeta);
  for (int i = 0; i < steps; ++i) {
    const double x = double(i) / tableSteps;
    if (x >= half_) continue;
    const double arg = M_PI * 2.0 * cutoff_ * x;
    const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
    const double r = x / half_;
    const double window = besselI0(kaiserBeta * std::sqrt(1.0 - r * r)) / norm;
    table_[size_t(i)] = float(2.0 * cutoff_ * sinc * window);
  }
}

float RateConverter::kernel(double x) const {
  const double p = std::fabs(x) * tableSteps;
  const size_t i = size_t(p);
  if (i + 1 >= table_.size()) return 0.0f;
  const float f = float(p - double(i));
  return table_[i] + f * (table_[i + 1] - table_[i]);
}

// Makes the output frames up to `limit` whose input reach lies below
// `available`.
void RateConverter::produce(int64_t available, int64_t limit, std::vector<float>& out) {
  const int64_t reach = int64_t(std::ceil(half_));
  for (; produced_ < limit; ++produced_) {
    const int64_t numerator = produced_ * pc98::audioRate;
    const int64_t centre = numerator / outputRate_;
    if (centre + reach >= available) break;
    const double position = double(centre) + double(numerator % outputRate_) / double(outputRate_);
    double left = 0, right = 0;
    for (int64_t k = centre - reach + 1; k <= centre + reach; ++k) {
      if (k < inputBase_ || k >= inputCount_) continue;  // silence before and after
      const float h = kernel(position - double(k));
      left += h * input_[size_t(2 * (k - inputBase_))];
      right += h * input_[size_t(2 * (k - inputBase_) + 1)];
    }
    out.push_back(float(left));
    out.push_back(float(right));
  }
  // Keep only what later frames can still reach.
  const int64_t keepFrom = std::max(inputBase_, produced_ * pc98::audioRate / outputRate_ - reach);
  if (keepFrom > inputBase_ + 65536) {
    input_.erase(input_.begin(), input_.begin() + 2 * (keepFrom - inputBase_));
    inputBase_ = keepFrom;
  }
}

void RateConverter::push(const float* frames, int count, std::vector<float>& out) {
  input_.insert(input_.end(), frames, frames + 2 * size_t(count));
  inputCount_ += count;
  produce(inputCount_, INT64_MAX, out);
}

void RateConverter::finish(std::vector<float>& out) {
  // The output of the whole input: frames until its end, rounded up.
  const int64_t total = (inputCount_ * outputRate_ + pc98::audioRate - 1) / pc98::audioRate;
  produce(INT64_MAX, total, out);  // beyond the end all is silence
}

}  // namespace host
