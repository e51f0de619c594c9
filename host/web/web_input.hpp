// The page's input, handed to the machine at the program's polls, as the
// window hands in its own: after a button changes, the mouse events behind
// it wait until the program has read the mouse once (a press and a release
// that come together are both seen); keys go on meanwhile.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "host/web/page_calls.hpp"

namespace pc98 {
class Machine;
}

namespace host::web {

class WebInput {
 public:
  void push(const PageEvent& event);
  // Hands the queued input to the machine, oldest first; the number of
  // events handed in.
  int deliver(pc98::Machine& machine);
  // Input waits for the program to read the mouse.
  bool pending() const { return !queue_.empty(); }

 private:
  bool mouseHeld(const pc98::Machine& machine) const;

  std::deque<PageEvent> queue_;
  bool holding_ = false;      // a button changed and the program has not read the mouse since
  uint64_t readsAtHold_ = 0;  // MouseDriver::reads when it changed
};

}  // namespace host::web
