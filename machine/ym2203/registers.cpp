/*
 * Filters writes by address range and stores the accepted bytes, holding high frequency bytes back
 * until a low byte arrives.
 */
#include "machine/ym2203/registers.hpp"

namespace pc98 {

bool Ym2203Registers::write(uint8_t reg, uint8_t value) {
  if (reg < 0x10 || (reg >= 0x21 && reg <= 0x28)) {
    bytes[reg] = value;
    return true;
  }
  if (reg < 0x30 || reg > 0xB2) return false;
  // Must follow the first range test: 03, 0B and 27 also end in binary 11.
  if ((reg & 3) == 3) return false;  // channel field 3 addresses nothing
  if (reg >= 0xA4 && reg <= 0xA6) {
    frequencyLatch = value;
    return true;
  }
  if (reg >= 0xAC && reg <= 0xAE) {
    specialLatch = value;
    return true;
  }
  if (reg >= 0xA0 && reg <= 0xA2) {
    bytes[reg] = value;
    // The latch stays set, so a low byte written alone reuses the last high byte, even one sent
    // for another channel.
    bytes[reg + 4] = frequencyLatch;
    return true;
  }
  if (reg >= 0xA8 && reg <= 0xAA) {
    bytes[reg] = value;
    bytes[reg + 4] = specialLatch;
    return true;
  }
  if (reg >= 0xA0 && reg < 0xB0) return false;
  bytes[reg] = value;
  return true;
}

}  // namespace pc98
