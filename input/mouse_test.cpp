#include "input/mouse.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using Calls = std::vector<std::string>;

// What the driver answers to a read (function 3), register by register.
struct DriverRead {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};
constexpr uint16_t down = 0xFFFF;  // the PC-98 driver's "button down"

class Mouse : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    mouseServices.buttonMaskDriver = false;
    mouseServices.repeatCount = 0;
    machine_.recordPortReads = false;
    machine_.onInt33 = [this](pc98::Registers& r) { answer(r); };
    machine_.onIn = [this](uint16_t port) -> uint8_t { return port == 0x60 ? crtcStatus() : 0xFF; };
  }

  // The driver: reset answers resetBx, reads come from the script (the
  // last entry repeats once it runs out).
  void answer(pc98::Registers& r) {
    if (r.ax == 0) {
      r.ax = driverInstalled_ ? 0xFFFF : 0;
      r.bx = resetBx_;
    } else if (r.ax == 3) {
      ++reads_;
      const DriverRead d = script_.empty() ? held_ : script_.front();
      if (!script_.empty()) script_.pop_front();
      if (script_.empty()) held_ = d;
      r.ax = d.ax, r.bx = d.bx, r.cx = d.cx, r.dx = d.dx;
    }
  }

  // Port 0x60: every read moves the beam on by a tenth of a frame; the
  // last three tenths are the vertical retrace. Frames counts the starts
  // of a retrace that the program has seen.
  uint8_t crtcStatus() {
    const bool retrace = phase_ % 10 >= 7;
    ++phase_;
    if (retrace && !lastRetrace_) ++frames_;
    lastRetrace_ = retrace;
    return retrace ? 0x20 : 0x00;
  }

  void startCrtcAt(int phase) {
    phase_ = phase;
    lastRetrace_ = phase % 10 >= 7;
    frames_ = 0;
  }

  pc98::RecordingMachine machine_;
  bool driverInstalled_ = true;
  uint16_t resetBx_ = 0;
  std::deque<DriverRead> script_;
  DriverRead held_;
  int reads_ = 0;
  int phase_ = 0;
  bool lastRetrace_ = false;
  int frames_ = 0;
};

TEST_F(Mouse, ResetTellsTheDriverConventionApart) {
  struct Case {
    bool installed;
    uint16_t bx;
    bool result;
    bool maskDriver;
  };
  const Case cases[] = {{true, 0, true, false}, {true, 2, true, true}, {false, 0, false, false}};
  for (const Case& c : cases) {
    driverInstalled_ = c.installed;
    resetBx_ = c.bx;
    EXPECT_EQ(mouseReset(), c.result) << c.bx;
    EXPECT_EQ(mouseServices.buttonMaskDriver, c.maskDriver) << c.bx;
  }
}

TEST_F(Mouse, ButtonsOfBothConventions) {
  struct Case {
    uint16_t resetBx;  // 0: PC-98 driver, else a button count
    DriverRead read;
    int16_t left, right;
  };
  const Case cases[] = {
      {2, {0, 3}, -1, -1},   {2, {0, 2}, 0, -1},    {2, {0, 1}, -1, 0},
      {2, {down, 0}, 0, 0},  // the mask driver's AX carries no button
      {0, {down, 0}, -1, 0}, {0, {0, down}, 0, -1}, {0, {down, down}, -1, -1},
  };
  for (const Case& c : cases) {
    resetBx_ = c.resetBx;
    mouseReset();
    script_ = {c.read};
    const MouseState s = mouseRead();
    EXPECT_EQ(s.left, c.left) << "reset bx " << c.resetBx << ", ax " << c.read.ax << " bx "
                              << c.read.bx;
    EXPECT_EQ(s.right, c.right) << "reset bx " << c.resetBx << ", ax " << c.read.ax << " bx "
                                << c.read.bx;
  }
}

TEST_F(Mouse, PositionComesFromCxAndDx) {
  mouseReset();
  script_ = {{0, 0, 639, 399}};
  const MouseState s = mouseRead();
  EXPECT_EQ(s.x, 639);
  EXPECT_EQ(s.y, 399);
}

TEST_F(Mouse, DriverCallsCarryTheirRegisters) {
  const uint8_t* sentShape = nullptr;
  machine_.onInt33 = [&](pc98::Registers& r) {
    if (r.ax == 9) sentShape = r.esdx;
    answer(r);
  };
  mouseReset();
  mouseSetCursorShape(1, 0, editToolPointerShape);
  mouseSetPosition(40, 190);
  mouseShow();
  mouseHide();
  EXPECT_EQ(machine_.calls,
            (Calls{"int33 ax=0000 bx=0000 cx=0000 dx=0000", "int33 ax=0009 bx=0001 cx=0000 dx=0000",
                   "int33 ax=0004 bx=0000 cx=0028 dx=00be", "int33 ax=0001 bx=0000 cx=0000 dx=0000",
                   "int33 ax=0002 bx=0000 cx=0000 dx=0000"}));
  EXPECT_EQ(sentShape, editToolPointerShape);
}

TEST_F(Mouse, NoShapeIsSentToADriverThatCountsButtons) {
  resetBx_ = 2;
  mouseReset();
  machine_.clearCalls();
  mouseSetCursorShape(1, 1, arrowPointerShape);
  EXPECT_EQ(machine_.calls, Calls{});
}

TEST_F(Mouse, WaitRetraceCountsFramesFromTheNextRetrace) {
  struct Case {
    int16_t ms;
    int startPhase;  // 0..6 outside the retrace, 7..9 inside it
    int frames;
  };
  const Case cases[] = {
      {0, 0, 0},
      {18, 0, 1},
      {19, 0, 2},
      {36, 3, 2},
      {37, 3, 3},
      {200, 0, 12},
      {20, 0, 2},
      // Begun during a retrace, the wait does not count the one under way.
      {18, 8, 1},
      {19, 7, 2},
  };
  for (const Case& c : cases) {
    startCrtcAt(c.startPhase);
    waitRetrace(c.ms);
    EXPECT_EQ(frames_, c.frames) << c.ms << " ms from phase " << c.startPhase;
    // It returns at the start of a retrace (bit just set), not later.
    if (c.frames) {
      EXPECT_EQ((phase_ - 1) % 10, 7) << c.ms << " ms from phase " << c.startPhase;
    }
  }
}

TEST_F(Mouse, HeldButtonRepeatsAfter12FramesFourTimesThenEvery2) {
  mouseReset();
  held_ = {down, 0};
  startCrtcAt(0);
  std::vector<int> actedAt;
  for (int i = 0; i < 8; ++i) {
    actedAt.push_back(frames_);  // the caller acts, then pauses
    repeatDelay();
  }
  EXPECT_EQ(actedAt, (std::vector<int>{0, 12, 24, 36, 48, 50, 52, 54}));
  EXPECT_EQ(mouseServices.repeatCount, 4);

  // Let go: no pause and no count; a new press starts slow again once the
  // caller has reset the count.
  held_ = {0, 0};
  repeatDelay();
  EXPECT_EQ(frames_, 56);
  EXPECT_EQ(mouseServices.repeatCount, 4);
  mouseServices.repeatCount = 0;
  held_ = {down, 0};
  repeatDelay();
  EXPECT_EQ(frames_, 68);
}

TEST_F(Mouse, RepeatDelayWantsExactlyMinusOne) {
  mouseReset();
  held_ = {1, 0};  // down by the callers' test, but not the driver's -1
  startCrtcAt(0);
  repeatDelay();
  EXPECT_EQ(frames_, 0);
  EXPECT_EQ(mouseServices.repeatCount, 0);
}

TEST_F(Mouse, ButtonWaitsReadUntilTheState) {
  mouseReset();
  script_ = {{down, 0}, {down, 0}, {0, 0}, {0, 0}};
  waitLeftButton(0);
  EXPECT_EQ(reads_, 3);

  reads_ = 0;
  script_ = {{0, down}, {0, 0}};
  waitRightButton(0);
  EXPECT_EQ(reads_, 2);

  reads_ = 0;
  script_ = {{0, 0}, {0, 0}, {0, down}};
  waitRightButton(-1);
  EXPECT_EQ(reads_, 3);
}

TEST_F(Mouse, WaitClickIgnoresTheLeftButtonStillHeld) {
  struct Case {
    const char* what;
    std::deque<DriverRead> script;
    int reads;
  };
  const Case cases[] = {
      {"held, released, pressed", {{down, 0}, {down, 0}, {0, 0}, {0, 0}, {down, 0}}, 5},
      {"up, right pressed", {{0, 0}, {0, down}}, 2},
      // The first read only sees the left button up; the click comes after.
      {"up with right held", {{0, down}, {0, down}}, 2},
  };
  for (const Case& c : cases) {
    mouseReset();
    reads_ = 0;
    script_ = c.script;
    script_.push_back({0x1234, 0x1234, 7, 7});  // would show a read too many
    waitClick();
    EXPECT_EQ(reads_, c.reads) << c.what;
  }
}

}  // namespace
