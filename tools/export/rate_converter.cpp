#include "tools/export/rate_converter.hpp"

#include <algorithm>
#include <cmath>

#include "machine/audio.hpp"
#include "machine/ym2203/windowed_sinc.hpp"

namespace songtools {

namespace {

constexpr int zeroCrossings = 24;   // of the sinc on each side
constexpr double kaiserBeta = 9.0;  // stopband about 90 dB down
constexpr int tableSteps = 512;     // kernel values per input sample
constexpr double passband = 0.95;   // of the lower Nyquist frequency

}  // namespace

RateConverter::RateConverter(int outputRate) : outputRate_(outputRate) {
  const double ratio = std::min(1.0, double(outputRate) / pc98::audioRate);
  cutoff_ = 0.5 * ratio * passband;
  half_ = zeroCrossings / (2.0 * cutoff_);
  const int steps = int(std::ceil(half_ * tableSteps)) + 2;
  table_.resize(size_t(steps));
  for (int i = 0; i < steps; ++i) {
    table_[size_t(i)] = float(pc98::kaiserSinc(double(i) / tableSteps, cutoff_, half_, kaiserBeta));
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

}  // namespace songtools
