#include "machine/timer/i8253.hpp"

namespace pc98 {

namespace {
int64_t clocksOf(uint16_t count) { return count == 0 ? 65536 : count; }
}  // namespace

void I8253::write(uint16_t port, uint8_t value, Time now) {
  if (port == PortTimerControl) {
    const int select = value >> 6;
    if (select == 3) return;  // no read-back command on the i8253
    const uint8_t access = (value >> 4) & 3;
    if (access == 0) return;  // latch: only reads see it
    Counter& c = counters[select];
    c.access = access;
    c.mode = (value >> 1) & 7;
    c.highNext = access == 2;
    c.loaded = false;  // a new control word stops the counter until a count is loaded
    return;
  }
  const int index = (port - PortTimerCounter0) / 2;
  if (index < 0 || index > 2) return;
  Counter& c = counters[index];
  switch (c.access) {
    case 1:
      c.count = value;
      break;
    case 2:
      c.count = uint16_t(value << 8);
      break;
    default:
      if (!c.highNext) {
        c.lowByte = value;
        c.highNext = true;
        return;
      }
      c.count = uint16_t(value << 8 | c.lowByte);
      c.highNext = false;
      break;
  }
  c.loaded = true;
  c.loadedAt = now;
  ++c.loads;
}

bool I8253::periodic(int counter) const {
  const Counter& c = counters[counter];
  const int mode = c.mode & 3;  // modes 6 and 7 are modes 2 and 3
  return c.loaded && (mode == 2 || mode == 3);
}

Time I8253::rise(int counter, int64_t n) const {
  const Counter& c = counters[counter];
  const __int128 ns = __int128(n) * clocksOf(c.count) * nanosecondsPerSecond / inputClock;
  return c.loadedAt + Time(ns);
}

int64_t I8253::riseAfter(int counter, Time t) const {
  const Counter& c = counters[counter];
  if (t < c.loadedAt) return 1;
  // Estimate from the elapsed clocks, then settle on the exact rise.
  const __int128 clocks = __int128(t - c.loadedAt) * inputClock / nanosecondsPerSecond;
  int64_t n = int64_t(clocks / clocksOf(c.count));
  if (n < 1) n = 1;
  while (n > 1 && rise(counter, n - 1) > t) --n;
  while (rise(counter, n) <= t) ++n;
  return n;
}

}  // namespace pc98
