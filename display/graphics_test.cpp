/*
 * Pins down the exact hardware traffic of the graphics functions: which ports they write, with
 * which bytes and in what order. The functions reach the hardware through the globally attached
 * machine, here a recording one that logs each call as text, and the tests compare that log with
 * hand-written lists. Clearing goes to plane memory instead, so that test compares the planes'
 * bytes as well.
 */
#include "display/graphics.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using Calls = std::vector<std::string>;

// Googletest builds a new fixture for each test, so no log or plane contents carry over. Attaching
// comes first because the functions under test take no machine argument.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override { attachMachine(&machine_); }
  pc98::RecordingMachine machine_;
};

// The levels (red, green, blue) that analog mode loads into entries 0..15.
constexpr int AnalogLevels[16][3] = {
    {0, 0, 0},   {0, 0, 15},   {15, 0, 0},  {15, 0, 15},  {0, 15, 0}, {0, 15, 15},
    {15, 15, 0}, {15, 15, 15}, {7, 7, 7},   {0, 0, 10},   {10, 0, 0}, {10, 0, 10},
    {0, 10, 0},  {0, 10, 10},  {10, 10, 0}, {10, 10, 10},
};

// Spells a port write as the log does: out(0xA8, 10) gives "out a8 0a". The width is only a
// minimum, so a negative value must be cut to a byte by the caller.
std::string out(int port, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "out %02x %02x", port, value);
  return buf;
}

// The index goes out before its levels, then red, green and blue; entry 9 gives a8 09, ac 00, aa
// 00, ae 0a.
Calls analogReload() {
  Calls c;
  for (int i = 0; i < 16; ++i) {
    c.push_back(out(0xA8, i));
    c.push_back(out(0xAC, AnalogLevels[i][0]));
    c.push_back(out(0xAA, AnalogLevels[i][1]));
    c.push_back(out(0xAE, AnalogLevels[i][2]));
  }
  return c;
}

Calls join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(Graphics, InitGraphicsAsStartUpAndShutdownCallIt) {
  struct Case {
    const char* caller;
    // In parameter order: lines200, paletteMode, drawingPage, displayPage, displayOn.
    int16_t args[5];
    Calls expected;
  };
  const Case cases[] = {
      {"start-up, 16 colours",
       {0, 1, 0, 0, 1},
       join({{"int18 ax=4200 cx=c000", "out 6a 01"},
             analogReload(),
             {"out a6 00", "out a4 00", "out a2 0d"}})},
      {"start-up, 8 colours",
       {0, 0, 0, 0, 1},
       {"int18 ax=4200 cx=c000", "out 6a 00", "out a6 00", "out a4 00", "out a2 0d"}},
      {"shutdown",
       {0, 0, 0, 0, 0},
       {"int18 ax=4200 cx=c000", "out 6a 00", "out a6 00", "out a4 00", "out a2 0c"}},
      {"200 lines, pages 1",
       {1, 0, 1, 1, 1},
       {"int18 ax=4200 cx=8000", "out 68 08", "out 6a 00", "out a6 01", "out a4 01", "out a2 0d"}},
  };
  for (const Case& c : cases) {
    // The cases share one machine, so the previous case's calls must go first.
    machine_.clearCalls();
    initGraphics(c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]);
    EXPECT_EQ(machine_.calls, c.expected) << c.caller;
  }
}

TEST_F(Graphics, DigitalPaletteCombinesTwoIndicesAPort) {
  struct Case {
    int16_t c[8];
    Calls expected;
  };
  // The third case has 7 at index 0 and 0 at index 4, hence 7 * 16 + 0 = 0x70 at port AE.
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7}, {"out ae 04", "out aa 15", "out ac 26", "out a8 37"}},
      {{0, 1, 2, 3, 7, 5, 6, 7}, {"out ae 07", "out aa 15", "out ac 26", "out a8 37"}},
      {{7, 1, 2, 3, 0, 5, 6, 0}, {"out ae 70", "out aa 15", "out ac 26", "out a8 30"}},
  };
  for (const Case& c : cases) {
    machine_.clearCalls();
    setDigitalPalette(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7]);
    EXPECT_EQ(machine_.calls, c.expected) << int(c.c[0]) << int(c.c[4]);
  }
}

TEST_F(Graphics, OnlyAnalogModeTouchesTheEntries) {
  // Only exactly 1 reloads the entries; -1 still reaches the port, as ff.
  for (int16_t mode : {0, 2, -1}) {
    machine_.clearCalls();
    setPaletteMode(mode);
    EXPECT_EQ(machine_.calls, Calls{out(0x6A, uint8_t(mode))}) << mode;
  }
  // A change made before analog mode is chosen does not survive it.
  machine_.clearCalls();
  setAnalogPaletteEntry(0, 13, 12, 10);
  setPaletteMode(1);
  EXPECT_EQ(machine_.calls, join({{"out a8 00", "out ac 0d", "out aa 0c", "out ae 0a", "out 6a 01"},
                                  analogReload()}));
}

TEST_F(Graphics, PagesAndDisplaySwitch) {
  selectDrawingPage(1);
  selectDisplayPage(0);
  setGraphicsDisplay(0);
  setGraphicsDisplay(1);
  EXPECT_EQ(machine_.calls, (Calls{"out a6 01", "out a4 00", "out a2 0c", "out a2 0d"}));
}

TEST_F(Graphics, ClearAllPlanesClearsOnlyTheDrawingPage) {
  // Both pages start filled with ones, so a byte cleared on the wrong page or missed on the right
  // one shows.
  for (auto& page : machine_.planes) {
    for (auto& plane : page) plane.assign(pc98::planeBytes, 0xFF);
  }
  selectDrawingPage(1);
  clearAllPlanes();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(machine_.planes[1][p], std::vector<uint8_t>(pc98::planeBytes, 0)) << "plane " << p;
    EXPECT_EQ(machine_.planes[0][p], std::vector<uint8_t>(pc98::planeBytes, 0xFF)) << "plane " << p;
  }
  // Clearing writes memory only, leaving the page selection as the sole logged call.
  EXPECT_EQ(machine_.calls, Calls{"out a6 01"});
}

}  // namespace
