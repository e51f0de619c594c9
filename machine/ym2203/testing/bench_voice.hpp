// The FM benchmarks' own sound: one voice on all three channels (feedback
// 5, the algorithm each benchmark picks) and four chords, a new one every
// half second.
#pragma once

#include <cstdint>

#include "machine/ym2203/fm.hpp"

namespace pc98::fmtest {

// Block 4 F-numbers, a chord a row, channels 1 2 3.
constexpr int benchChords[4][3] = {
    {618, 779, 926}, {694, 874, 1040}, {655, 825, 981}, {735, 926, 1102}};

// The voice, written by write(register, value) for each channel.
template <class Write>
void writeBenchVoice(int algorithm, Write write) {
  constexpr uint8_t slotValues[6][4] = {
      {0x71, 0x32, 0x34, 0x01},  // DT/MUL, slots 1 2 3 4
      {0x1C, 0x28, 0x20, 0x00},  // TL
      {0x5F, 0x1F, 0x1A, 0x1F},  // KS/AR
      {0x06, 0x08, 0x04, 0x03},  // DR
      {0x02, 0x02, 0x01, 0x01},  // SR
      {0x46, 0x37, 0x27, 0x17},  // SL/RR
  };
  for (int ch = 0; ch < 3; ++ch) {
    for (int p = 0; p < 6; ++p) {
      for (int s = 0; s < 4; ++s)
        write(uint8_t(0x30 + 0x10 * p + SlotRegisterOffset[s] + ch), slotValues[p][s]);
    }
    write(uint8_t(0xB0 + ch), uint8_t((5 << 3) | algorithm));
  }
}

}  // namespace pc98::fmtest
