/*
 * Queues page events and feeds them to the machine in order, except that mouse events can be held
 * back while keys and text pass them. push adds to the queue and deliver empties what it may; the
 * machine's count of mouse reads decides when a hold ends. Typed text is converted to Shift-JIS on
 * the way in.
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

// A stray continuation byte counts as length 1, so the caller's loop still advances.
size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string typedTextToSjis(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // A character cut off at the end of the text must not reach past it.
    const size_t n = std::min(utf8Length(uint8_t(utf8[i])), utf8.size() - i);
    if (auto sjis = pc98::utf8ToSjis(utf8.substr(i, n))) out += *sjis;
    i += n;
  }
  return out;
}

void WebInput::push(const PageEvent& event) {
  // Moves that wait behind a button change need only the last place.
  if (event.kind == PageEventMove && !queue_.empty() && queue_.back().kind == PageEventMove) {
    queue_.back() = event;
    return;
  }
  queue_.push_back(event);
}

// The hold ends by itself once the read count differs from the one noted at the button change.
bool WebInput::mouseHeld(const pc98::Machine& machine) const {
  return holding_ && machine.mouse().reads == readsAtHold_;
}

int WebInput::deliver(pc98::Machine& machine) {
  int delivered = 0;
  for (auto it = queue_.begin(); it != queue_.end();) {
    const PageEvent& e = *it;
    if (isMouseEvent(e)) {
      // With press, release and key queued, one call delivers the press and the key; the release
      // stays until the program has read the mouse.
      if (mouseHeld(machine)) {
        ++it;
        continue;
      }
      holding_ = false;
      // Moved first, so the button changes at the event's own position.
      machine.moveMouse(e.a, e.b);
      const int button = e.c == 0 ? pc98::MouseLeft : pc98::MouseRight;
      // An event that repeats the button's present state starts no hold, as there is no change for
      // the program to see.
      if (e.kind == PageEventButton && machine.mouse().buttons[button] != (e.d != 0)) {
        machine.pressMouse(pc98::MouseButton(button), e.d != 0);
        holding_ = true;
        readsAtHold_ = machine.mouse().reads;
      }
    } else if (e.kind == PageEventKey) {
      if (auto bytes = pc98::namedKeyBytes(e.text)) machine.typeKeys(*bytes);
    } else if (e.kind == PageEventText) {
      const std::string sjis = typedTextToSjis(e.text);
      if (!sjis.empty()) machine.typeKeys(sjis);
    }
    ++delivered;
    // `e` refers into the queue, so it must not be used after this erase.
    it = queue_.erase(it);
  }
  return delivered;
}

}  // namespace host::web
