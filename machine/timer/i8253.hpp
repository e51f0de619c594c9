// The i8253 interval timer: counter 0 drives the timer interrupt, counter 2
// clocks the serial port.
//
// Ports:
//   0x71  counter 0 count (write)
//   0x73  counter 1 count (write; the beeper, not modelled further)
//   0x75  counter 2 count (write)
//   0x77  control word (write): bits 7-6 counter, bits 5-4 access
//         (01 low byte, 10 high byte, 11 low then high; 00 latch),
//         bits 3-1 mode, bit 0 BCD (not modelled)
//
// The input clock is 2.4576 MHz or 1.9968 MHz, as the machine was built. A
// count of 0 stands for 65536. In modes 2 and 3 a counter's output rises
// once every count clocks; the first rise comes one full count after the
// count was loaded (the last byte of it written). The other modes give no
// periodic output here.
#pragma once

#include <cstdint>

#include "machine/time.hpp"

namespace pc98 {

constexpr uint16_t PortTimerCounter0 = 0x71;
constexpr uint16_t PortTimerCounter1 = 0x73;
constexpr uint16_t PortTimerCounter2 = 0x75;
constexpr uint16_t PortTimerControl = 0x77;

constexpr Time never = INT64_MAX;

struct I8253 {
  struct Counter {
    uint8_t access = 3;     // control bits 5-4: 1 low, 2 high, 3 low then high
    uint8_t mode = 3;       // control bits 3-1
    uint16_t count = 0;     // the loaded count; 0 = 65536
    uint8_t lowByte = 0;    // first byte of a two-byte load
    bool highNext = false;  // the next byte written is the high byte
    bool loaded = false;    // a count is loaded and counting
    Time loadedAt = 0;      // ns: when the count was loaded
    uint32_t loads = 0;     // counts loaded so far
  };

  int64_t inputClock = 2'457'600;  // Hz: 2,457,600 or 1,996,800
  Counter counters[3];

  void write(uint16_t port, uint8_t value, Time now);

  uint16_t counterDivisor(int counter) const { return counters[counter].count; }
  double inputClockHz() const { return double(inputClock); }
  bool periodic(int counter) const;
  // The n-th rise (n >= 1) of a periodic counter's output since its load.
  Time rise(int counter, int64_t n) const;
  // Number of the first rise after t (at least 1).
  int64_t riseAfter(int counter, Time t) const;
};

}  // namespace pc98
