// The mouse driver at the INT 33h level, in its three conventions.
#include <gtest/gtest.h>

#include "machine/machine.hpp"

namespace {

using pc98::Machine;
using pc98::MachineConfig;
using pc98::Registers;

Registers call(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
               const uint8_t* esdx = nullptr) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  r.esdx = esdx;
  m.int33h(r);
  return r;
}

MachineConfig withMouse(pc98::MouseConvention convention) {
  MachineConfig config;
  config.mouse = convention;
  return config;
}

TEST(MouseDriver, ResetAndReadInEachConvention) {
  struct Case {
    pc98::MouseConvention convention;
    uint16_t resetAx, resetBx;
    bool left, right;
    uint16_t readAx, readBx;
  } cases[] = {
      // The PC-98 driver: no button count, a register per button.
      {pc98::MousePc98, 0xFFFF, 0, true, true, 0xFFFF, 0xFFFF},
      {pc98::MousePc98, 0xFFFF, 0, false, true, 0x0000, 0xFFFF},
      {pc98::MousePc98, 0xFFFF, 0, false, false, 0x0000, 0x0000},
      // A counting driver: two buttons, a mask in BX, AX as it was.
      {pc98::MouseMask, 0xFFFF, 2, true, true, 3, 3},
      {pc98::MouseMask, 0xFFFF, 2, false, true, 3, 2},
      {pc98::MouseMask, 0xFFFF, 2, true, false, 3, 1},
      // No driver: every register stays as it was.
      {pc98::MouseNone, 0x0000, 0x1234, true, true, 3, 0x1234},
  };
  for (const Case& c : cases) {
    Machine m(withMouse(c.convention));
    const Registers reset = call(m, 0, 0x1234);
    EXPECT_EQ(reset.ax, c.resetAx) << c.convention;
    EXPECT_EQ(reset.bx, c.resetBx) << c.convention;
    m.moveMouse(100, 50);
    m.pressMouse(pc98::MouseLeft, c.left);
    m.pressMouse(pc98::MouseRight, c.right);
    const Registers read = call(m, 3, 0x1234, 7, 7);
    EXPECT_EQ(read.ax, c.readAx) << c.convention;
    EXPECT_EQ(read.bx, c.readBx) << c.convention;
    EXPECT_EQ(read.cx, c.convention == pc98::MouseNone ? 7 : 100) << c.convention;
    EXPECT_EQ(read.dx, c.convention == pc98::MouseNone ? 7 : 50) << c.convention;
  }
}

TEST(MouseDriver, ShowHideCounter) {
  Machine m;
  call(m, 0);
  EXPECT_FALSE(m.mouse().pointerShown());  // hidden after reset
  call(m, 1);
  EXPECT_TRUE(m.mouse().pointerShown());
  call(m, 1);  // the counter stops at 0: one hide hides again
  call(m, 2);
  EXPECT_FALSE(m.mouse().pointerShown());
  call(m, 2);
  call(m, 1);
  EXPECT_FALSE(m.mouse().pointerShown());  // two hides need two shows
  call(m, 1);
  EXPECT_TRUE(m.mouse().pointerShown());
  call(m, 0);
  EXPECT_FALSE(m.mouse().pointerShown());
}

TEST(MouseDriver, SetPositionStaysOnTheScreen) {
  Machine m;
  call(m, 0);
  struct Case {
    int16_t x, y;
    uint16_t readX, readY;
  } cases[] = {{40, 190, 40, 190}, {639, 399, 639, 399}, {700, 500, 639, 399}, {-5, -1, 0, 0}};
  for (const Case& c : cases) {
    call(m, 4, 0, uint16_t(c.x), uint16_t(c.y));
    const Registers r = call(m, 3);
    EXPECT_EQ(r.cx, c.readX);
    EXPECT_EQ(r.dx, c.readY);
  }
}

TEST(MouseDriver, OnlyThePc98DriverTakesAShape) {
  uint8_t shape[64] = {0x80, 0x01, 0x40, 0x02};  // rows 0 and 1, then nothing
  for (auto convention : {pc98::MousePc98, pc98::MouseMask}) {
    Machine m(withMouse(convention));
    call(m, 0);
    call(m, 9, 3, 2, 0, shape);
    const pc98::PointerShape& s = m.mouse().shape;
    if (convention == pc98::MousePc98) {
      EXPECT_EQ(s.rows[0], 0x8001);
      EXPECT_EQ(s.rows[1], 0x4002);
      EXPECT_EQ(s.rows[2], 0);
      EXPECT_EQ(s.hotX, 3);
      EXPECT_EQ(s.hotY, 2);
    } else {
      EXPECT_EQ(s.rows[0], pc98::DriverArrowPointer.rows[0]);
      EXPECT_EQ(s.hotX, 0);
    }
    call(m, 0);  // a reset brings back the driver's own pointer
    EXPECT_EQ(m.mouse().shape.rows[1], pc98::DriverArrowPointer.rows[1]);
  }
}

}  // namespace
