/*
 * Queues the page's input events and hands them to the machine, oldest first, except that keys,
 * MIDI and text may overtake mouse events that are held back. push() fills the queue and deliver()
 * walks it once, erasing what it hands over. After a button change deliver() notes the machine's
 * count of mouse reads; mouse events then stay queued, across calls too, until that count moves.
 */
#include "host/web/web_input.hpp"

#include <string>

#include "machine/keyboard/keyboard.hpp"
#include "machine/machine.hpp"
#include "machine/sjis.hpp"

namespace host::web {

namespace {

bool isMouseEvent(const PageEvent& e) {
  return e.kind == PageEventMove || e.kind == PageEventButton;
}

// The bytes of a MIDI message the page wrote in hexadecimal.
std::string midiBytes(const char* hex) {
  std::string bytes;
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  // Digits are taken in pairs, so "903c" gives 0x90 and 0x3C; an odd digit at the end is dropped.
  for (const char* p = hex; p[0] && p[1]; p += 2) bytes += char(digit(p[0]) * 16 + digit(p[1]));
  return bytes;
}

}  // namespace

void WebInput::push(const PageEvent& event) {
  // Moves that wait behind a button change need only the last place.
  if (event.kind == PageEventMove && !queue_.empty() && queue_.back().kind == PageEventMove) {
    queue_.back() = event;
    return;
  }
  queue_.push_back(event);
}

bool WebInput::mouseHeld(const pc98::Machine& machine) const {
  return holding_ && machine.mouse().reads == readsAtHold_;
}

int WebInput::deliver(pc98::Machine& machine) {
  int delivered = 0;
  for (auto it = queue_.begin(); it != queue_.end();) {
    const PageEvent& e = *it;
    if (isMouseEvent(e)) {
      if (mouseHeld(machine)) {
        ++it;
        continue;
      }
      holding_ = false;
      machine.moveMouse(e.a, e.b);
      const int button = e.c == 0 ? pc98::MouseLeft : pc98::MouseRight;
      // A button event that repeats the state the machine already has only moves the mouse and
      // starts no hold.
      if (e.kind == PageEventButton && machine.mouse().buttons[button] != (e.d != 0)) {
        machine.pressMouse(pc98::MouseButton(button), e.d != 0);
        holding_ = true;
        readsAtHold_ = machine.mouse().reads;
      }
    } else if (e.kind == PageEventKey) {
      if (auto bytes = pc98::namedKeyBytes(e.text)) machine.typeKeys(*bytes);
    } else if (e.kind == PageEventMidi) {
      machine.receiveMidi(midiBytes(e.text));
    } else if (e.kind == PageEventText) {
      const std::string sjis = pc98::typedTextToSjis(e.text);
      if (!sjis.empty()) machine.typeKeys(sjis);
    }
    // Events whose key name or text gave no bytes count as well, since they leave the queue too.
    ++delivered;
    it = queue_.erase(it);
  }
  return delivered;
}

}  // namespace host::web
