// Benchmark of the FM sound at 48 kHz (not a test): one minute of a
// three-channel chord sequence (algorithm 4 with feedback 5, a new chord
// every half second) pulled through FmSound in blocks of 512 frames, as
// the sound device pulls it, and the resampler alone on as many native
// samples. Prints ns per 48 kHz frame; scripts/sound-bench.sh runs it
// under callgrind for the instructions per frame.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/ym2203/fm.hpp"
#include "machine/ym2203/resampler.hpp"
#include "machine/ym2203/sound.hpp"
#include "machine/ym2203/testing/bench_voice.hpp"

namespace pc98 {

void loadVoice(FmSound& sound) {
  fmtest::writeBenchVoice(4,
                          [&sound](uint8_t reg, uint8_t value) { sound.fmWrite(0, reg, value); });
}

// The whole path: the writes of `seconds` of chords, the frames pulled.
__attribute__((noinline)) float pullChords(FmSound& sound, int seconds, std::vector<float>& block) {
  for (int n = 0; n < seconds * 2; ++n) {
    const Time at = Time(n) * 500'000'000;
    for (int ch = 0; ch < 3; ++ch) sound.fmWrite(at, 0x28, ch);
    for (int ch = 0; ch < 3; ++ch) {
      const int fnum = fmtest::benchChords[n % 4][ch];
      sound.fmWrite(at + 37'000, uint8_t(0xA4 + ch), (4 << 3) | (fnum >> 8));
      sound.fmWrite(at + 37'000, uint8_t(0xA0 + ch), fnum & 0xFF);
      sound.fmWrite(at + 37'000, 0x28, 0xF0 | ch);
    }
  }
  const int frames = seconds * audioRate;
  const int blockFrames = int(block.size() / 2);
  float check = 0;
  for (int first = 0; first < frames; first += blockFrames) {
    std::fill(block.begin(), block.end(), 0.0f);
    sound.mix(first, blockFrames, block.data());
    check += block[0];
  }
  return check;
}

// The resampler alone, on native samples made beforehand, in the blocks
// and chunks FmSound uses.
__attribute__((noinline)) float resampleOnly(const std::vector<int16_t>& native,
                                             std::vector<float>& block) {
  Resampler resampler;
  const ResamplingFilter& filter = resamplingFilter(6);
  const int blockFrames = int(block.size() / 2);
  const int64_t frames = int64_t(native.size()) * 45 / 52 - blockFrames;
  size_t pushed = 0;
  float check = 0;
  for (int64_t first = 0; first + blockFrames <= frames; first += blockFrames) {
    std::fill(block.begin(), block.end(), 0.0f);
    const int64_t lastTick = (first + blockFrames - 1) * ticksPerFrame;
    while (int64_t(pushed) * 360 <= lastTick) {
      const int count = int(std::min<size_t>(Resampler::blockLimit / 2, native.size() - pushed));
      float* out = resampler.append(count, int64_t(pushed) * 360, 360);
      for (int i = 0; i < count; ++i) out[i] = float(native[pushed + size_t(i)]);
      pushed += size_t(count);
    }
    resampler.addFrames(first * ticksPerFrame - ResamplingFilter::reachTicks, blockFrames, filter,
                        1.0f / 32768, block.data());
    check += block[0];
  }
  return check;
}

}  // namespace pc98

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  std::vector<float> block(2 * 512);
  pc98::FmSound sound;
  pc98::loadVoice(sound);
  const auto start = std::chrono::steady_clock::now();
  const float check = pc98::pullChords(sound, seconds, block);
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double frames = double(seconds) * pc98::audioRate;
  std::printf(
      "FM sound at 48 kHz (chip and resampler): %d s in %.3f s, %.1f ns a frame (check %g)\n",
      seconds, elapsed, elapsed * 1e9 / frames, double(check));

  pc98::Ym2203Fm chip;
  std::vector<int16_t> native(size_t(seconds * chip.sampleRate()));
  for (size_t i = 0; i < native.size(); ++i) native[i] = int16_t(8000 * std::sin(double(i) * 0.05));
  const auto start2 = std::chrono::steady_clock::now();
  const float check2 = pc98::resampleOnly(native, block);
  const double elapsed2 =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start2).count();
  std::printf("resampler alone: %.1f ns a frame (check %g)\n", elapsed2 * 1e9 / frames,
              double(check2));
  return 0;
}
