// When the window shows a frame: at the display's rate, on a fixed grid of
// machine time, and only when the screen has changed (ScreenChanges), so
// that the idle editor draws nothing.
#pragma once

#include "machine/time.hpp"

namespace host {

class FrameClock {
 public:
  explicit FrameClock(int refreshRate)
      : interval_(pc98::nanosecondsPerSecond / (refreshRate > 0 ? refreshRate : 60)) {}

  // A frame may be shown now.
  bool due(pc98::Time now) const { return now >= next_; }
  // A frame was looked at (shown, or found unchanged) at `now`: the next
  // one is due at the next refresh after it.
  void passed(pc98::Time now) {
    next_ += interval_;
    if (next_ <= now) next_ = now - (now - next_) % interval_ + interval_;
  }
  pc98::Time next() const { return next_; }

 private:
  pc98::Time interval_;  // ns between refreshes
  pc98::Time next_ = 0;  // ns: the next refresh
};

}  // namespace host
