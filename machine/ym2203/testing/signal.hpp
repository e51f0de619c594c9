// Measurements on rendered sound for the FM tests: pitch from zero
// crossings, level envelopes in dB, and a one-carrier voice to measure with.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/ym2203/fm.hpp"

namespace pc98::fmtest {

// Frequency in Hz from the upward zero crossings of x (interpolated
// between samples) at the given sample rate; 0 when there are fewer than
// two crossings.
double measureFrequency(const std::vector<float>& x, double rate);

// Peak |x| over consecutive windows of `window` samples.
std::vector<double> peaks(const std::vector<float>& x, int window);

// 20 log10(v / reference), -200 for silence.
double decibels(double v, double reference);

// Slope in dB per second of the level between two levels (dB below the
// reference), fitted by least squares on the window peaks.
double decaySlope(const std::vector<double>& peakLevels, double reference, double windowSeconds,
                  double upperDb, double lowerDb);

// Time in seconds until the window peaks first reach `withinDb` of the
// reference.
double timeToReach(const std::vector<double>& peakLevels, double reference, double windowSeconds,
                   double withinDb);

// Register writes that make channel ch a single sine on slot `carrierSlot`
// (0..3) under the given algorithm; the other slots are silent (TL 127).
struct SlotVoice {
  int dtMul = 0x01;
  int tl = 0;
  int ksAr = 0x1F;
  int dr = 0;
  int sr = 0;
  int slRr = 0x0F;
};
void setSlot(Ym2203Fm& chip, int ch, int slot, const SlotVoice& v);
void silenceSlot(Ym2203Fm& chip, int ch, int slot);
void setFrequency(Ym2203Fm& chip, int ch, int block, int fnum);
void keyOn(Ym2203Fm& chip, int ch, int slotMask = 0xF);
void keyOff(Ym2203Fm& chip, int ch);

std::vector<float> renderNative(Ym2203Fm& chip, int samples);

}  // namespace pc98::fmtest
