// tavri-resampler-design OUT.cpp: designs the chip's resampling filters
// and writes them as C++ tables, at build time (see resampler.hpp).
//
// For each prescaler the filter reaches 32 standard native samples (0.58
// ms) on each side of the frame's position; its half-amplitude point is at
// 21 kHz, its Kaiser window's beta 8 (about 80 dB of stopband). Every set
// of coefficients is scaled to sum to one, so that a constant passes
// unchanged at every position.
#include <cmath>
#include <cstdio>
#include <vector>

#include "machine/ym2203/windowed_sinc.hpp"

namespace {

constexpr int masterClock = 3'993'600;  // Hz
constexpr double cutoffHz = 21000.0;
constexpr double kaiserBeta = 8.0;
constexpr int reachTicks = 32 * 360;
constexpr int phaseTicks = 4;

bool writeFilter(FILE* out, int prescaler) {
  const int spacing = 60 * prescaler;
  const int half = reachTicks / spacing;
  const int taps = 2 * half;
  const double nativeRate = masterClock / (12.0 * prescaler);
  const double cutoff = cutoffHz / nativeRate;  // cycles per native sample
  std::fprintf(out, "alignas(16) const float prescaler%d[%d] = {\n", prescaler,
               spacing / phaseTicks * taps);
  std::vector<double> h(static_cast<size_t>(taps));
  for (int offset = 0; offset < spacing; offset += phaseTicks) {
    const double frac = double(offset) / spacing;
    double sum = 0.0;
    for (int k = 0; k < taps; ++k) {
      const double t = (k - half + 1) - frac;  // distance of the sample from the position
      h[size_t(k)] = pc98::kaiserSinc(t, cutoff, half, kaiserBeta);
      sum += h[size_t(k)];
    }
    for (int k = 0; k < taps; ++k) {
      std::fprintf(out, "%.9ef,%s", double(float(h[size_t(k)] / sum)), k % 8 == 7 ? "\n" : " ");
    }
  }
  std::fprintf(out, "};\n\n");
  return !std::ferror(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavri-resampler-design OUT.cpp\n");
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// The chip's resampling filters, made by tavri-resampler-design when\n"
               "// the program was built.\n"
               "#include \"machine/ym2203/resampler.hpp\"\n\n"
               "namespace pc98 {\n\nnamespace {\n\n");
  bool ok = true;
  for (int prescaler : {6, 3, 2}) ok = ok && writeFilter(out, prescaler);
  std::fprintf(out, "const ResamplingFilter filters[3] = {\n");
  for (int prescaler : {6, 3, 2}) {
    std::fprintf(out, "    {%d, %d, %d, prescaler%d},\n", prescaler, 60 * prescaler,
                 reachTicks / (60 * prescaler), prescaler);
  }
  std::fprintf(out,
               "};\n\n"
               "}  // namespace\n\n"
               "const ResamplingFilter& resamplingFilter(int prescaler) {\n"
               "  return prescaler == 3 ? filters[1] : prescaler == 2 ? filters[2] : filters[0];\n"
               "}\n\n"
               "}  // namespace pc98\n");
  ok = ok && !std::ferror(out);
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
