// Benchmark of the FM model: one minute of a three-channel chord sequence
// (all three channels keyed, algorithm 2 with feedback 5, four sounding
// slots) at the native rate. Prints the real-time factor; run it under
// `valgrind --tool=callgrind --toggle-collect='pc98::renderChords*'` (see
// scripts/fm-bench.sh) for the instructions per native sample.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/ym2203/fm.hpp"

namespace pc98 {

// A new chord every half second: key off, new frequencies two samples
// later (37 µs), key on.
__attribute__((noinline)) long renderChords(Ym2203Fm& chip, int seconds, std::vector<int16_t>& buffer) {
  static const int Chords[4][3] = {{618, 779, 926}, {694, 874, 1040}, {655, 825, 981}, {735, 926, 1102}};
  const int perChord = int(chip.sampleRate() / 2);
  long checksum = 0;
  for (int n = 0; n < seconds * 2; ++n) {
    for (int ch = 0; ch < 3; ++ch) chip.write(0x28, uint8_t(ch));
    chip.render(buffer.data(), 2);
    for (int ch = 0; ch < 3; ++ch) {
      const int fnum = Chords[n % 4][ch];
      chip.write(uint8_t(0xA4 + ch), uint8_t((4 << 3) | (fnum >> 8)));
      chip.write(uint8_t(0xA0 + ch), uint8_t(fnum & 0xFF));
      chip.write(0x28, uint8_t(0xF0 | ch));
    }
    chip.render(buffer.data(), perChord - 2);
    for (int i = 0; i < perChord - 2; i += 97) checksum += buffer[size_t(i)];
  }
  return checksum;
}

void loadBenchVoice(Ym2203Fm& chip) {
  const uint8_t slotValues[6][4] = {
      {0x71, 0x32, 0x34, 0x01},  // DT/MUL, slots 1 2 3 4
      {0x1C, 0x28, 0x20, 0x00},  // TL
      {0x5F, 0x1F, 0x1A, 0x1F},  // KS/AR
      {0x06, 0x08, 0x04, 0x03},  // DR
      {0x02, 0x02, 0x01, 0x01},  // SR
      {0x46, 0x37, 0x27, 0x17},  // SL/RR
  };
  for (int ch = 0; ch < 3; ++ch) {
    for (int p = 0; p < 6; ++p) {
      for (int s = 0; s < 4; ++s) chip.write(uint8_t(0x30 + 0x10 * p + SlotRegisterOffset[s] + ch), slotValues[p][s]);
    }
    chip.write(uint8_t(0xB0 + ch), (5 << 3) | 2);
  }
}

}  // namespace pc98

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  pc98::Ym2203Fm chip;
  pc98::loadBenchVoice(chip);
  std::vector<int16_t> buffer(size_t(chip.sampleRate()));
  const auto start = std::chrono::steady_clock::now();
  const long checksum = pc98::renderChords(chip, seconds, buffer);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double samples = seconds * chip.sampleRate();
  std::printf("%d s of sound (%.0f native samples) in %.3f s: %.0f times real time, %.1f ns a sample (checksum %ld)\n",
              seconds, samples, elapsed, seconds / elapsed, elapsed * 1e9 / samples, checksum);
  return 0;
}
