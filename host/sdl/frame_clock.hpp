// When the window looks for a new frame: once a display refresh while
// nothing happens, and at the first poll after input (the program has
// answered it by then), so that what a click or a move changed is shown at
// once; never more often than the display's rate. A frame is presented
// only when the screen changed (ScreenChanges), so that the idle editor
// draws nothing.
#pragma once

#include <algorithm>

#include "machine/time.hpp"

namespace host {

class FrameClock {
 public:
  explicit FrameClock(int refreshRate)
      : interval_(pc98::nanosecondsPerSecond / (refreshRate > 0 ? refreshRate : 60)) {}

  // Time to look for a frame.
  bool due(pc98::Time now) const { return now >= next_; }
  pc98::Time next() const { return next_; }

  // Looked at `now`, and presented a frame or not.
  void looked(pc98::Time now, bool presented) {
    if (presented) lastShown_ = now;
    next_ = now + interval_;
  }
  // Input was handed to the program at `now`: look again at its next poll,
  // if a refresh has passed since the last frame.
  void inputCame(pc98::Time now) {
    next_ = std::min(next_, std::max(now + 1, lastShown_ + interval_));
  }

 private:
  pc98::Time interval_;                   // ns between refreshes
  pc98::Time next_ = 0;                   // ns: the next look
  pc98::Time lastShown_ = INT64_MIN / 2;  // ns: the last frame presented
};

}  // namespace host
