/*
 * Moves SDL events through one queue to the machine. collect() and wait() fetch from SDL and add
 * by push(), which merges runs of moves and makes up button releases when the focus is lost.
 * deliver() walks the queue, turns events into machine input or requests to the window, and erases
 * what it has dealt with. A button change notes the machine's count of mouse reads; until that
 * count moves, deliver() leaves later mouse events queued and ready() does not count them.
 */
#include "host/sdl/events.hpp"

#include <SDL2/SDL.h>

#include <string_view>
#include <thread>

#include "host/sdl/keys.hpp"
#include "machine/machine.hpp"

namespace host {

namespace {

bool isMouseEvent(const SDL_Event& e) {
  return e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP;
}

// A button of the machine's mouse, or -1 for another host button.
int machineButton(uint8_t sdlButton) {
  if (sdlButton == SDL_BUTTON_LEFT) return pc98::MouseLeft;
  if (sdlButton == SDL_BUTTON_RIGHT) return pc98::MouseRight;
  return -1;
}

SDL_Event buttonUp(uint8_t button) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = SDL_RELEASED;
  e.button.x = -1;  // no position: the pointer stays
  e.button.y = -1;
  return e;
}

}  // namespace

void InputEvents::collect() {
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) push(e);
}

// False does not mean that the whole duration has passed: a mouse event that must wait for a read
// ends the wait early and is still not ready.
bool InputEvents::wait(pc98::Time duration, const pc98::Machine& machine) {
  if (ready(machine)) return true;
  // Rounded down, so that the wait does not overrun: 2,500,000 ns waits 2 ms.
  const int ms = int(duration / pc98::milliseconds(1));
  if (ms < 1) {  // SDL waits in whole milliseconds: a shorter wait sleeps
    std::this_thread::sleep_for(std::chrono::nanoseconds(duration));
    return false;
  }
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, ms)) return false;
  push(e);
  // The event that ended the wait may be the first of several; the rest are taken now so that one
  // deliver() sees them together.
  collect();
  return ready(machine);
}

void InputEvents::push(const SDL_Event& event) {
  // Moves that wait behind a button change need only the last place.
  if (event.type == SDL_MOUSEMOTION && !queue_.empty() && queue_.back().type == SDL_MOUSEMOTION) {
    queue_.back() = event;
    return;
  }
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    // The releases of buttons held when another window took the pointer
    // never come here: let them go now.
    queue_.push_back(event);
    // Both are queued whatever is held: mouseEvent() passes over a release of a button that is
    // already up.
    queue_.push_back(buttonUp(SDL_BUTTON_LEFT));
    queue_.push_back(buttonUp(SDL_BUTTON_RIGHT));
    return;
  }
  queue_.push_back(event);
}

bool InputEvents::mouseHeld(const pc98::Machine& machine) const {
  return holding_ && machine.mouse().reads == readsAtHold_;
}

bool InputEvents::ready(const pc98::Machine& machine) const {
  if (!mouseHeld(machine)) return !queue_.empty();
  // While the mouse is held back, an event of another kind anywhere in the queue is enough, since
  // deliver() steps over the mouse events before it.
  for (const SDL_Event& e : queue_) {
    if (!isMouseEvent(e)) return true;
  }
  return false;
}

void InputEvents::mouseEvent(pc98::Machine& machine, const SDL_Event& e) {
  if (e.type == SDL_MOUSEMOTION) {
    const ScreenPoint p = windowToScreen(screen_, e.motion.x, e.motion.y);
    machine.moveMouse(p.x, p.y);
    return;
  }
  const int button = machineButton(e.button.button);
  if (button < 0) return;
  if (e.button.x >= 0) {
    const ScreenPoint p = windowToScreen(screen_, e.button.x, e.button.y);
    machine.moveMouse(p.x, p.y);
  }
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  // No change, so no hold: otherwise a needless release would keep the mouse events behind it
  // waiting for a read.
  if (machine.mouse().buttons[button] == down) return;
  machine.pressMouse(pc98::MouseButton(button), down);
  holding_ = true;
  // Taken after the change, so that only a read that can see the new state lets the next mouse
  // event through.
  readsAtHold_ = machine.mouse().reads;
}

WindowRequests InputEvents::deliver(pc98::Machine& machine) {
  WindowRequests requests;
  for (auto it = queue_.begin(); it != queue_.end();) {
    const SDL_Event& e = *it;
    if (isMouseEvent(e)) {
      // Asked again for each event, since a button handed over earlier in this same pass starts a
      // hold. Moves wait too, which keeps the mouse events in order.
      if (mouseHeld(machine)) {
        ++it;
        continue;
      }
      holding_ = false;
      mouseEvent(machine, e);
      ++requests.inputs;
    } else if (e.type == SDL_KEYDOWN) {
      if (e.key.keysym.sym == SDLK_F11) {
        // Flipped rather than set: two presses in one pass cancel out.
        if (!e.key.repeat) requests.toggleFullScreen = !requests.toggleFullScreen;
      } else if (e.key.keysym.sym == SDLK_SPACE && e.key.repeat) {
        // Space held does not repeat: the press that started a play must
        // not stop it.
      } else if (auto bytes = pc98KeyBytes(e.key.keysym.sym, e.key.keysym.mod)) {
        machine.typeKeys(*bytes);
        ++requests.inputs;
      }
    } else if (e.type == SDL_TEXTINPUT) {
      // The space key has sent its own code already.
      if (std::string_view(e.text.text) == " ") {
        it = queue_.erase(it);
        continue;
      }
      const std::string sjis = pc98::typedTextToSjis(e.text.text);
      if (!sjis.empty()) machine.typeKeys(sjis);
      ++requests.inputs;
    } else if (e.type == SDL_QUIT) {
      requests.close = true;
    } else if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          requests.close = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          requests.redraw = true;
          break;
        default:
          break;
      }
    }
    // Erasing from a deque invalidates its iterators, so the walk goes on from the one erase()
    // returns.
    it = queue_.erase(it);
  }
  return requests;
}

}  // namespace host
