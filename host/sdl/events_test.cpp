/*
 * Drives InputEvents with hand-made SDL events and checks what a real machine object then reports,
 * with no window opened. The helpers at the top build events; readMouse() and keyboardBytes() take
 * the program's side. The order of calls matters: a mouse read after deliver() is what frees the
 * next queued mouse event, so the tests alternate the two. Window positions go through the
 * fixture's screen place, so that 420, 240 is screen position 50, 50.
 */
#include "host/sdl/events.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "machine/machine.hpp"

namespace host {
namespace {

SDL_Event motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// State and type are both filled as SDL does, though InputEvents goes by the type alone.
SDL_Event button(bool down, uint8_t which, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = which;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The event starts zeroed and the last byte is left out of the copy, so the text stays
  // terminated even when it is cut.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

SDL_Event windowEvent(uint8_t what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

struct Reading {
  int x, y;
  bool left, right;
};

// A mouse read as the program makes it (INT 33h function 3).
Reading readMouse(pc98::Machine& m) {
  pc98::Registers r;
  r.ax = 3;
  m.int33h(r);
  return {r.cx, r.dx, r.ax == 0xFFFF, r.bx == 0xFFFF};
}

// Reads until the machine reports no more keys by a negative value. This empties the keyboard but
// is no mouse read, so it does not end a hold.
std::string keyboardBytes(pc98::Machine& m) {
  std::string bytes;
  for (int b; (b = m.dosDirectConsoleInput()) >= 0;) bytes += char(b);
  return bytes;
}

class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bars take what is left over: (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140.
    events.setScreen({320, 140, 1280, 800});  // scale 2 in a 1920 x 1080 window
  }
  pc98::Machine machine;
  InputEvents events;
};

TEST_F(WindowEvents, APressAndReleaseThatComeTogetherAreEachSeenByAMouseRead) {
  events.push(motion(420, 240));
  events.push(button(true, SDL_BUTTON_LEFT, 420, 240));
  events.push(button(false, SDL_BUTTON_LEFT, 420, 240));
  events.push(button(true, SDL_BUTTON_RIGHT, 440, 260));
  events.push(button(false, SDL_BUTTON_RIGHT, 440, 260));

  // One row for each deliver and read. The first pass hands over the move and the left press, and
  // each later pass a single button event, because each change starts a new hold.
  const bool wanted[][2] = {{true, false}, {false, false}, {false, true}, {false, false}};
  for (const auto& w : wanted) {
    events.deliver(machine);
    const Reading r = readMouse(machine);
    EXPECT_EQ(r.left, w[0]);
    EXPECT_EQ(r.right, w[1]);
  }
  // From the right button's events: (440 - 320) / 2 = 60 and (260 - 140) / 2 = 60.
  EXPECT_EQ(readMouse(machine).x, 60);  // each button event at its own place
  EXPECT_EQ(readMouse(machine).y, 60);
  EXPECT_FALSE(events.ready(machine));
}

TEST_F(WindowEvents, ThePointerGoesThroughTheScaleAndStaysOnTheScreen) {
  struct Case {
    // The first case is plain scaling, (1000 - 320) / 2 = 340. The next two lie in the bars and
    // are brought to the nearest corner. The last is the rightmost window column of the screen,
    // where 1279 / 2 rounds down to 639.
    int x, y;
    int screenX, screenY;
  } cases[] = {{1000, 500, 340, 180}, {10, 5, 0, 0}, {1919, 1079, 639, 399}, {1599, 141, 639, 0}};
  for (const Case& c : cases) {
    // Moves start no hold, so each case is delivered at once.
    events.push(motion(c.x, c.y));
    events.deliver(machine);
    const Reading r = readMouse(machine);
    EXPECT_EQ(r.x, c.screenX) << c.x;
    EXPECT_EQ(r.y, c.screenY) << c.y;
  }
}

TEST_F(WindowEvents, KeysAndTextGoOnWhileTheMouseWaitsForARead) {
  events.push(button(true, SDL_BUTTON_LEFT, 400, 200));
  events.push(button(false, SDL_BUTTON_LEFT, 400, 200));
  events.push(text("A新"));
  events.push(key(SDLK_BACKSPACE));
  events.push(key(SDLK_a));  // its character came as text
  events.push(key(SDLK_RETURN));
  // One pass takes the press, steps over the release and still hands over all the text and keys
  // behind it.
  events.deliver(machine);
  // A line input reads keys and never the mouse.
  EXPECT_EQ(keyboardBytes(machine), "A\x90\x56\x08\x0d");
  EXPECT_FALSE(events.ready(machine));  // only the release waits
  EXPECT_TRUE(readMouse(machine).left);
  // The read just made changed the count, so the release is now free to go without any new event.
  EXPECT_TRUE(events.ready(machine));
  events.deliver(machine);
  EXPECT_FALSE(readMouse(machine).left);
}

// Space comes from its key, once however long it is held, and the space
// SDL types as text besides is passed over; Shift+Space has its own code.
TEST_F(WindowEvents, SpaceIsItsKeyOnceAndNotItsText) {
  SDL_Event held = key(SDLK_SPACE);
  held.key.repeat = 1;
  SDL_Event shifted = key(SDLK_SPACE);
  shifted.key.keysym.mod = KMOD_LSHIFT;
  // The first press and its text give one space. The two repeats give nothing, and Shift+Space
  // gives 0x10 while its text is dropped as well.
  events.push(key(SDLK_SPACE));
  events.push(text(" "));
  events.push(held);
  events.push(held);
  events.push(shifted);
  events.push(text(" "));
  events.push(text("a b"));  // typed text keeps its spaces
  events.deliver(machine);
  // The expected bytes are split because a hex escape takes in all hex digits that follow: the a
  // would become part of \x10.
  EXPECT_EQ(keyboardBytes(machine),
            " \x10"
            "a b");
}

TEST_F(WindowEvents, WindowRequestsAreNoInputForTheProgram) {
  events.push(key(SDLK_F11));
  WindowRequests r = events.deliver(machine);
  EXPECT_TRUE(r.toggleFullScreen);
  EXPECT_FALSE(r.close);
  events.push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
  EXPECT_TRUE(events.deliver(machine).redraw);
  events.push(windowEvent(SDL_WINDOWEVENT_CLOSE));
  r = events.deliver(machine);
  EXPECT_TRUE(r.close);
  // Each deliver() starts from fresh requests, so the earlier F11 does not show up again.
  EXPECT_FALSE(r.toggleFullScreen);
  EXPECT_EQ(keyboardBytes(machine), "");
}

TEST_F(WindowEvents, ButtonsHeldWhenTheWindowLosesTheFocusAreReleased) {
  events.push(button(true, SDL_BUTTON_LEFT, 400, 200));
  events.push(button(true, SDL_BUTTON_RIGHT, 400, 200));
  events.push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  // Two presses and two made-up releases need four rounds, since each changes a button and holds
  // back the next until a read.
  for (int read = 0; read < 4; ++read) {
    events.deliver(machine);
    readMouse(machine);
  }
  const Reading r = readMouse(machine);
  EXPECT_FALSE(r.left);
  EXPECT_FALSE(r.right);
  EXPECT_EQ(r.x, 40);  // the pointer stays where it was
}

}  // namespace
}  // namespace host
