// Time in the machine: integer nanoseconds since the machine was switched
// on. Every timed thing (the timer interrupt, the retrace bit, MIDI bytes,
// FM samples) reads one Clock.
#pragma once

#include <chrono>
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
class VirtualClock : public Clock {
 public:
  Time now() const override { return now_; }
  void advanceTo(Time t) {
    if (t > now_) now_ = t;
  }

 private:
  Time now_ = 0;
};

// Real time: the steady clock since the machine was switched on (the
// window).
class SteadyClock : public Clock {
 public:
  SteadyClock() : start_(std::chrono::steady_clock::now()) {}
  Time now() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_)
        .count();
  }
  // The steady-clock moment of machine time t, for sleeping until it.
  std::chrono::steady_clock::time_point at(Time t) const {
    return start_ + std::chrono::nanoseconds(t);
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace pc98
