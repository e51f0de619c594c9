/*
 * Answers INT 33h by switching on AX and writing results back into the caller's registers. Host
 * movement, the reset and the program's set-position call share one clamp to the screen. The
 * convention decides how buttons are reported and whether a shape is taken.
 */
#include "machine/mouse/mouse.hpp"

#include <algorithm>

namespace pc98 {

const PointerShape DriverArrowPointer = {
    {0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80, 0xF800, 0xD800, 0x8C00,
     0x0C00, 0x0600, 0x0600, 0x0000},
    0,
    0};

namespace {
constexpr int screenRight = 639;
constexpr int screenBottom = 399;
}  // namespace

void MouseDriver::moveTo(int newX, int newY) {
  x = std::clamp(newX, 0, screenRight);
  y = std::clamp(newY, 0, screenBottom);
}

void MouseDriver::call(Registers& r) {
  if (!installed()) return;
  switch (r.ax) {
    case MouseFunctionReset:
      r.ax = 0xFFFF;
      r.bx = convention == MouseMask ? 2 : 0;
      showCounter = -1;
      shape = DriverArrowPointer;
      moveTo(320, 200);
      break;
    case MouseFunctionShow:
      if (showCounter < 0) ++showCounter;
      break;
    case MouseFunctionHide:
      // The floor keeps the counter within a signed 16-bit range.
      if (showCounter > -32768) --showCounter;
      break;
    case MouseFunctionRead:
      ++reads;
      r.cx = uint16_t(x);
      r.dx = uint16_t(y);
      if (convention == MouseMask) {
        r.bx = uint16_t((buttons[MouseLeft] ? 1 : 0) | (buttons[MouseRight] ? 2 : 0));
      } else {
        r.ax = buttons[MouseLeft] ? 0xFFFF : 0;
        r.bx = buttons[MouseRight] ? 0xFFFF : 0;
      }
      break;
    case MouseFunctionSetPosition:
      // The casts keep negative coordinates negative: 0xFFFB is -5 and clamps to 0, where unsigned
      // 65531 would land on the right edge.
      moveTo(int16_t(r.cx), int16_t(r.dx));
      break;
    case MouseFunctionSetShape:
      // A null pointer leaves both the rows and the hot spot unchanged.
      if (convention != MousePc98 || !r.esdx) break;
      for (int row = 0; row < 16; ++row) {
        // High byte first: 0x80, 0x01 give 0x8001.
        shape.rows[row] = uint16_t(r.esdx[2 * row] << 8 | r.esdx[2 * row + 1]);
      }
      shape.hotX = int16_t(r.bx);
      shape.hotY = int16_t(r.cx);
      break;
    default:
      break;  // functions the program does not call
  }
}

}  // namespace pc98
