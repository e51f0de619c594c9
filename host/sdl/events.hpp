// The window's input, handed to the machine at the program's polls: the
// pointer through the screen's place in the window, the two buttons, the
// keys as PC-98 bytes and typed text as Shift-JIS.
//
// The program sees the mouse only when it reads it, so a press and a
// release that come together would be lost between two reads. After a
// button changes, the mouse events behind it wait until the program has
// read the mouse once; keys and window events go on meanwhile (a line
// input reads keys and never the mouse).
#pragma once

#include <SDL2/SDL_events.h>

#include <cstdint>
#include <deque>

#include "host/sdl/screen_fit.hpp"
#include "machine/time.hpp"

namespace pc98 {
class Machine;
}

namespace host {

// What the window has to do after the events it was given.
struct WindowRequests {
  bool close = false;             // the window was closed
  bool toggleFullScreen = false;  // F11
  bool redraw = false;            // resized or uncovered: present again
  int inputs = 0;                 // mouse and key events handed to the machine
};

class InputEvents {
 public:
  // Where the screen is in the window, for the pointer.
  void setScreen(const ScreenRect& screen) { screen_ = screen; }

  // Takes what SDL has queued, without waiting.
  void collect();
  // Waits up to `duration` for an event unless one is ready to go; true
  // when one is.
  bool wait(pc98::Time duration, const pc98::Machine& machine);
  // Queues one event as it came from SDL.
  void push(const SDL_Event& event);

  // Hands the queued input to the machine, oldest first.
  WindowRequests deliver(pc98::Machine& machine);
  bool ready(const pc98::Machine& machine) const;

 private:
  bool mouseHeld(const pc98::Machine& machine) const;
  void mouseEvent(pc98::Machine& machine, const SDL_Event& e);

  ScreenRect screen_;
  std::deque<SDL_Event> queue_;
  bool holding_ = false;      // a button changed and the program has not read the mouse since
  uint64_t readsAtHold_ = 0;  // MouseDriver::reads when it changed
};

}  // namespace host
