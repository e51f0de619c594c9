// The mouse driver behind INT 33h, in the conventions a program may meet,
// and the pointer it draws.
//
// Functions (AX in):
//   0  reset: AX = FFFFh when installed; BX = the button count (2) for a
//      driver that counts buttons, 0 for the PC-98 driver. The pointer is
//      hidden (counter -1), centred, and given the driver's own shape.
//   1  show: the counter rises, up to 0; the pointer shows at 0
//   2  hide: the counter falls
//   3  read: CX = x, DX = y; the PC-98 driver puts the left button in AX
//      and the right one in BX (FFFFh down, 0 up), a counting driver puts
//      a mask in BX (bit 0 left, bit 1 right)
//   4  set position: CX = x, DX = y, kept on the screen
//   9  pointer shape (PC-98 driver): BX, CX hot spot, ES:DX 16 rows of two
//      bytes, most significant bit leftmost, a set bit a pixel of the
//      pointer, then 32 bytes the driver does not read. A counting driver
//      keeps its own pointer.
// Without a driver, INT 33h leaves every register as it was.
#pragma once

#include <cstdint>

#include "machine/interface.hpp"

namespace pc98 {

// The functions, by AX.
enum MouseFunction : uint16_t {
  MouseFunctionReset = 0,
  MouseFunctionShow = 1,
  MouseFunctionHide = 2,
  MouseFunctionRead = 3,
  MouseFunctionSetPosition = 4,
  MouseFunctionSetShape = 9,
};

enum MouseConvention : int {
  MousePc98 = 0,  // no button count at reset, a register per button
  MouseMask,      // a button count at reset, the buttons as a bit mask
  MouseNone,      // no driver installed
};

enum MouseButton : int { MouseLeft = 0, MouseRight = 1 };

struct PointerShape {
  uint16_t rows[16] = {};  // bit 15 is the leftmost pixel
  int hotX = 0;            // pixels from the left
  int hotY = 0;            // pixels from the top
};

// The driver's own pointer: an arrow with its tip at the hot spot.
extern const PointerShape DriverArrowPointer;

struct MouseDriver {
  MouseConvention convention = MousePc98;
  int x = 320;           // screen pixels, 0-639
  int y = 200;           // screen pixels, 0-399
  bool buttons[2] = {};  // the buttons held down, by MouseButton
  int showCounter = -1;  // shown while 0
  PointerShape shape = DriverArrowPointer;
  uint64_t reads = 0;  // position reads (function 3) so far

  void call(Registers& r);  // INT 33h
  bool installed() const { return convention != MouseNone; }
  bool pointerShown() const { return installed() && showCounter == 0; }

  // The host moves the mouse and presses its buttons.
  void moveTo(int newX, int newY);
  void press(MouseButton button, bool down) { buttons[button] = down; }
};

}  // namespace pc98
