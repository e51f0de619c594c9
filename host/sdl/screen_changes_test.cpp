/*
 * Checks the change watch against real rendering: a change counts as visible when the frames drawn
 * before and after it differ, and check() must give the same answer. The fixture brings a machine
 * to a known visible state and uses up the first, forced report. One test then walks through
 * changes that show, the other through changes that do not; both carry machine and watch state
 * from step to step, so the order of the entries matters.
 */
#include "host/sdl/screen_changes.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "host/common/font_file.hpp"
#include "machine/machine.hpp"
#include "machine/screen/screen.hpp"

namespace host {
namespace {

struct Change {
  const char* what;
  std::function<void(pc98::Machine&)> make;
};

void print(pc98::Machine& m, std::string_view text) { m.dosWriteConsole(text.data(), text.size()); }

void mouse(pc98::Machine& m, uint16_t function, const uint8_t* shape = nullptr) {
  pc98::Registers r;
  r.ax = function;
  r.esdx = shape;
  m.int33h(r);
}

// Each change is made on top of the ones before it; the rendered frame
// says whether a person would see it, and the watch must agree.
void expectSeen(pc98::Machine& m, ScreenChanges& changes, const Change* list, size_t count,
                bool seen) {
  pc98::Frame before, after;
  for (size_t i = 0; i < count; ++i) {
    m.renderScreen(textFont(), before, true);
    list[i].make(m);
    m.renderScreen(textFont(), after, true);
    // An ASSERT, because an entry without its expected effect on the frame says nothing about the
    // watch, and later entries build on it.
    ASSERT_EQ(before.pixels != after.pixels, seen) << "fixture: " << list[i].what;
    EXPECT_EQ(changes.check(m), seen) << list[i].what;
  }
}

class WindowScreenChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.out(pc98::PortGdcCommand, 0x0D);     // display on
    machine.out(pc98::PortModeFlipFlop2, 0x01);  // analog palette
    mouse(machine, 1);                           // pointer shown
    EXPECT_TRUE(changes.check(machine));         // the first look always shows
    EXPECT_FALSE(changes.check(machine));
  }
  pc98::Machine machine;
  ScreenChanges changes;
};

TEST_F(WindowScreenChanges, WhatAPersonWouldSeeIsAChange) {
  static const uint8_t cross[64] = {0x80, 0x01, 0x40, 0x02};
  // The pointer moves and changes shape before it is hidden, and the display goes off last: in
  // another order those steps would leave the frame as it was.
  const Change seen[] = {
      {"a byte of the display page", [](pc98::Machine& m) { m.plane(0)[8000] ^= 0xFF; }},
      {"an analog palette level",
       [](pc98::Machine& m) {
         m.out(pc98::PortPalette37, 0);
         m.out(pc98::PortPalette15, 9);
       }},
      {"text", [](pc98::Machine& m) { print(m, "\x1b[5;5HX"); }},
      {"the text cursor moves", [](pc98::Machine& m) { print(m, "\x1b[20;40H"); }},
      {"the function-key line goes", [](pc98::Machine& m) { print(m, "\x1b[>1h"); }},
      {"the pointer moves", [](pc98::Machine& m) { m.moveMouse(100, 120); }},
      {"the pointer's shape", [](pc98::Machine& m) { mouse(m, 9, cross); }},
      {"the pointer hidden", [](pc98::Machine& m) { mouse(m, 2); }},
      {"the other page shown", [](pc98::Machine& m) { m.out(pc98::PortDisplayPage, 1); }},
      {"the display off", [](pc98::Machine& m) { m.out(pc98::PortGdcCommand, 0x0C); }},
  };
  expectSeen(machine, changes, seen, std::size(seen), true);
}

TEST_F(WindowScreenChanges, WhatNobodyCanSeeIsNone) {
  mouse(machine, 2);
  print(machine, "\x1b[>5h\x1b[3;3HA");  // text cursor off
  // Takes in the hidden pointer, the hidden cursor and the new letter, so that the first entry is
  // not blamed for them.
  changes.check(machine);
  const Change unseen[] = {
      {"drawing on the hidden page",
       [](pc98::Machine& m) {
         // Page 0 stays displayed while page 1 is drawn on; drawing then returns to page 0 for the
         // steps that follow.
         m.out(pc98::PortDrawingPage, 1);
         m.plane(2)[100] = 0xFF;
         m.out(pc98::PortDrawingPage, 0);
       }},
      {"the hidden pointer moves", [](pc98::Machine& m) { m.moveMouse(300, 300); }},
      {"the hidden text cursor moves", [](pc98::Machine& m) { print(m, "\x1b[10;10H"); }},
      {"the same text again", [](pc98::Machine& m) { print(m, "\x1b[3;3HA"); }},
      {"a palette entry chosen, no level", [](pc98::Machine& m) { m.out(pc98::PortPalette37, 5); }},
  };
  expectSeen(machine, changes, unseen, std::size(unseen), false);
  // With the display off, what is drawn behind it shows nothing until it
  // comes back on.
  machine.out(pc98::PortGdcCommand, 0x0C);
  EXPECT_TRUE(changes.check(machine));
  machine.plane(1)[4000] = 0xFF;
  EXPECT_FALSE(changes.check(machine));
  machine.out(pc98::PortGdcCommand, 0x0D);
  // The display flag alone makes this true; the same call also copies the plane byte written
  // meanwhile.
  EXPECT_TRUE(changes.check(machine));
}

}  // namespace
}  // namespace host
