// Real time for the machine (the window). Kept apart from time.hpp: the
// program's sources include that one, and <chrono> does not compile in
// the program's character set.
#pragma once

#include <chrono>

#include "machine/time.hpp"

namespace pc98 {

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
