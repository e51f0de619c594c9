// The YM2203 register writes of a playback as a VGM file (version 1.51):
//
//   0x00 "Vgm "            0x04 end-of-file offset (length - 4)
//   0x08 version 0x151     0x14 GD3 offset (from 0x14)
//   0x18 total samples     0x1C loop offset (0: none)
//   0x34 data offset (from 0x34): 0x4C, the commands start at 0x80
//   0x44 YM2203 clock: 3,993,600 Hz, the sound board's
//   (every other header field 0; integers little-endian)
//
// Commands: 0x55 aa dd writes dd to YM2203 register aa; waits count
// samples of 44,100 a second, 0x61 nn nn (up to 65,535), 0x62 (735),
// 0x63 (882) and 0x70 + n - 1 (n = 1..16); 0x66 ends the data. The
// prescaler select, which the chip takes from its address alone, is the
// write 0x55 2D 00.
//
// After the data, the GD3 tag: "Gd3 ", version 0x100, the length of the
// strings, then eleven UTF-16LE strings each ended by a zero: track name,
// its original-language form, game name, its original form, system
// name, its original form, author, its original form, date, converter,
// notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/time.hpp"

namespace songtools {

constexpr int vgmSampleRate = 44100;
constexpr uint32_t vgmYm2203Clock = 3'993'600;

struct VgmWrite {
  pc98::Time when = 0;  // ns from the file's start; writes in order
  uint8_t reg = 0;
  uint8_t value = 0;
};

struct VgmSong {
  std::vector<VgmWrite> writes;
  pc98::Time length = 0;  // ns from the start to the end of the sound
  std::string title;      // UTF-8
};

std::vector<uint8_t> vgmFile(const VgmSong& song);

// A little-endian 32-bit value over the four bytes of `out` at `at`, as
// both formats' headers hold their fields.
void put32At(std::vector<uint8_t>& out, size_t at, uint32_t v);

// Samples of 44,100 Hz before a moment: the position of a write at it.
constexpr uint32_t vgmSampleAt(pc98::Time t) {
  return t <= 0 ? 0 : uint32_t(__int128(t) * vgmSampleRate / pc98::nanosecondsPerSecond);
}

}  // namespace songtools
