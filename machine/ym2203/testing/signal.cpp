/*
 * Builds a test voice through register writes, renders it, and reduces the samples to figures a
 * test can compare. Rendered samples go straight to measureFrequency, or through peaks to
 * decaySlope and timeToReach, which need the window's length in seconds to turn an index into a
 * time. No state is kept here between calls; the chip holds the voice.
 */
#include "machine/ym2203/testing/signal.hpp"

#include <algorithm>
#include <cmath>

namespace pc98::fmtest {

double measureFrequency(const std::vector<float>& x, double rate) {
  double first = -1, last = -1;
  long crossings = 0;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0 && x[i] >= 0) {
      // Linear interpolation: samples -1 and 3 give -1 / -4, a crossing 0.25 of the way along. The
      // test above keeps the divisor below zero.
      const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // n crossings span n - 1 periods: 5 crossings over 400 samples at 40000 Hz give 400 Hz.
  return (crossings - 1) * rate / (last - first);
}

std::vector<double> peaks(const std::vector<float>& x, int window) {
  std::vector<double> out;
  // The window is also the stride, so it must be positive. A shorter remainder at the end is
  // dropped.
  for (size_t i = 0; i + size_t(window) <= x.size(); i += size_t(window)) {
    double p = 0;
    for (int k = 0; k < window; ++k) p = std::max(p, double(std::fabs(x[i + size_t(k)])));
    out.push_back(p);
  }
  return out;
}

double decibels(double v, double reference) {
  return v <= 0 ? -200 : 20 * std::log10(v / reference);
}

double decaySlope(const std::vector<double>& peakLevels, double reference, double windowSeconds,
                  double upperDb, double lowerDb) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  for (size_t i = 0; i < peakLevels.size(); ++i) {
    const double db = decibels(peakLevels[i], reference);
    // upperDb is the louder bound: -10 and -40 leave out both the start of the decay and its faint
    // tail.
    if (db > upperDb || db < lowerDb) continue;
    const double t = i * windowSeconds;
    sx += t;
    sy += db;
    sxx += t * t;
    sxy += t * db;
    ++n;
  }
  if (n < 2) return 0;
  // Points (0 s, -10 dB) and (1 s, -16 dB) give (2 * -16 - 1 * -26) / (2 * 1 - 1) = -6 dB per
  // second.
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

double timeToReach(const std::vector<double>& peakLevels, double reference, double windowSeconds,
                   double withinDb) {
  for (size_t i = 0; i < peakLevels.size(); ++i) {
    // The time is the start of the window, so it is no finer than one window; -1 means the level
    // was not reached.
    if (decibels(peakLevels[i], reference) >= -withinDb) return i * windowSeconds;
  }
  return -1;
}

void setSlot(Ym2203Fm& chip, int ch, int slot, const SlotVoice& v) {
  const int r = SlotRegisterOffset[slot] + ch;
  chip.write(uint8_t(0x30 + r), uint8_t(v.dtMul));
  chip.write(uint8_t(0x40 + r), uint8_t(v.tl));
  chip.write(uint8_t(0x50 + r), uint8_t(v.ksAr));
  chip.write(uint8_t(0x60 + r), uint8_t(v.dr));
  chip.write(uint8_t(0x70 + r), uint8_t(v.sr));
  chip.write(uint8_t(0x80 + r), uint8_t(v.slRr));
}

void silenceSlot(Ym2203Fm& chip, int ch, int slot) {
  SlotVoice v;
  v.tl = 127;
  setSlot(chip, ch, slot, v);
}

void setFrequency(Ym2203Fm& chip, int ch, int block, int fnum) {
  // The high byte goes first because the chip holds it until the low byte arrives. Block 4 with
  // F-number 618 (0x26A) gives 0x22, then 0x6A.
  chip.write(uint8_t(0xA4 + ch), uint8_t((block << 3) | (fnum >> 8)));
  chip.write(uint8_t(0xA0 + ch), uint8_t(fnum & 0xFF));
}

void keyOn(Ym2203Fm& chip, int ch, int slotMask) {
  chip.write(0x28, uint8_t((slotMask << 4) | ch));
}
// An empty slot mask releases all four slots of the channel.
void keyOff(Ym2203Fm& chip, int ch) { chip.write(0x28, uint8_t(ch)); }

std::vector<float> renderNative(Ym2203Fm& chip, int samples) {
  std::vector<float> out(static_cast<size_t>(samples));
  for (auto& v : out) v = chip.renderSample();
  return out;
}

}  // namespace pc98::fmtest
