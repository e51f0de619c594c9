#include "machine/ym2203/ssg.hpp"

#include <cmath>

namespace pc98 {

namespace {

// Levels fall 3 dB a step; level 0 is off.
int levelAmplitude(int level) {
  if (level == 0) return 0;
  return int(std::lround(2048.0 * std::exp2((level - 15) / 2.0)));
}

// The SSG's own prescaler follows the FM one: 1/4, 1/2, 1/1 with 2D, 2E, 2F.
int ssgDivider(int prescaler) { return prescaler == 6 ? 4 : prescaler == 3 ? 2 : 1; }

}  // namespace

void Ym2203Ssg::write(uint8_t reg, uint8_t value) {
  if (reg < 16) registers_[reg] = value;
}

int Ym2203Ssg::renderSample(int prescaler) {
  const int clocks = 12 * prescaler;
  int sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int period = ((registers_[2 * c + 1] & 0x0F) << 8) | registers_[2 * c];
    const int level = (registers_[8 + c] & 0x10) ? 15 : (registers_[8 + c] & 0x0F);
    Tone& tone = tones_[c];
    // Tone frequency = master clock / (16 × divider × period).
    const int64_t halfPeriod = int64_t(8) * ssgDivider(prescaler) * (period ? period : 1);
    tone.clocks += clocks;
    while (tone.clocks >= halfPeriod) {
      tone.clocks -= halfPeriod;
      tone.high = !tone.high;
    }
    const bool toneOn = !((registers_[7] >> c) & 1);
    const int amplitude = levelAmplitude(level);
    sum += (!toneOn || tone.high) ? amplitude : -amplitude;
  }
  return sum;
}

}  // namespace pc98
