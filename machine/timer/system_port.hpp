// How a PC-9801 tells a program which timer input clock it was built
// with: system port B (0x42) and the BIOS work-area byte at 0000:0501.
//
// Port 0x42 (read): bit 5 set on a 1.9968 MHz machine, clear on a
// 2.4576 MHz one; the other bits (printer, CRT and DIP-switch lines) read 0.
// 0000:0501 bit 7: the same, set on a 1.9968 MHz machine.
#pragma once

#include <cstdint>

namespace pc98 {

constexpr uint16_t PortSystemB = 0x42;
constexpr uint16_t biosClockByteOffset = 0x0501;  // segment 0

struct SystemPort {
  bool slowTimerClock = false;  // 1.9968 MHz instead of 2.4576 MHz

  uint8_t read() const { return slowTimerClock ? 0x20 : 0x00; }
  uint8_t biosByte() const { return slowTimerClock ? 0x80 : 0x00; }
};

}  // namespace pc98
