// The 48 kHz stereo sound of a run at another sample rate: each output
// frame is a windowed-sinc interpolation (Kaiser window) of the input
// around its moment, the cutoff a little below the lower of the two
// Nyquist frequencies (the design of the chip's resampler too:
// machine/ym2203/windowed_sinc.hpp). Output frame m lies at input position
// m x 48,000 / rate, computed exactly, so long songs keep their length.
#pragma once

#include <cstdint>
#include <vector>

namespace songtools {

class RateConverter {
 public:
  explicit RateConverter(int outputRate);  // 8,000 .. 192,000 Hz

  // Takes interleaved stereo frames and appends the output frames they
  // complete.
  void push(const float* frames, int count, std::vector<float>& out);
  // The input has ended (silence follows): appends the remaining frames,
  // up to the output length of the whole input.
  void finish(std::vector<float>& out);

 private:
  float kernel(double x) const;  // x in input samples from the centre
  void produce(int64_t available, int64_t limit, std::vector<float>& out);

  int64_t outputRate_;
  double half_ = 0;           // input samples on each side
  double cutoff_ = 0;         // cycles per input sample
  std::vector<float> table_;  // the kernel from 0 to half_, tableSteps a sample
  std::vector<float> input_;  // interleaved frames from inputBase_ on
  int64_t inputBase_ = 0;     // index of input_'s first frame
  int64_t inputCount_ = 0;    // frames pushed in all
  int64_t produced_ = 0;      // output frames made
};

}  // namespace songtools
