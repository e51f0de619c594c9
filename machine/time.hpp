// Time in the machine: integer nanoseconds since the machine was switched
// on. Every timed thing (the timer interrupt, the retrace bit, MIDI bytes,
// FM samples) reads one Clock.
#pragma once

#include <cstdint>

namespace pc98 {

using Time = int64_t;  // nanoseconds since power-on

constexpr Time nanosecondsPerSecond = 1'000'000'000;
constexpr Time microseconds(int64_t us) { return us * 1000; }
constexpr Time milliseconds(int64_t ms) { return ms * 1'000'000; }
constexpr int64_t toMicroseconds(Time t) { return t / 1000; }

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Time now() const = 0;
};

// Virtual time: moves only when told to (the headless runner).
class VirtualClock final : public Clock {
 public:
  Time now() const override { return now_; }
  void advanceTo(Time t) {
    if (t > now_) now_ = t;
  }

 private:
  Time now_ = 0;
};

}  // namespace pc98
