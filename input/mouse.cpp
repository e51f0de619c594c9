#include "input/mouse.hpp"

#include "base/hardware.hpp"
#include "base/ports.hpp"

// Driver functions of INT 33h (AX).
enum MouseFunction : uint16_t {
  MouseFunctionReset = 0,  // out: AX != 0 installed, BX button count (0: PC-98 driver)
  MouseFunctionShow = 1,
  MouseFunctionHide = 2,
  MouseFunctionRead = 3,         // out: CX x, DX y; buttons in AX/BX or as a mask in BX
  MouseFunctionSetPosition = 4,  // in: CX x, DX y
  MouseFunctionSetShape = 9,     // in: BX, CX hot spot; ES:DX the 64-byte shape
};

// Text display controller status: bit 5 is set during the vertical retrace.
constexpr uint8_t crtcVerticalRetrace = 0x20;
constexpr int msPerFrame = 18;

constexpr int repeatSlowPauses = 4;  // pauses of 12 frames before the fast ones
constexpr int16_t repeatSlowMs = 200;
constexpr int16_t repeatFastMs = 20;

MouseServices mouseServices;

void mouseServicesReset() { mouseServices = {}; }

// Rows top to bottom, two bytes a row, left byte first; then the 32 bytes
// of the second half of a function 9 block, all zero.
const uint8_t arrowPointerShape[64] = {
    0x00, 0x00, 0x60, 0x00, 0x7F, 0x00, 0x31, 0x80,  //
    0x21, 0x40, 0x27, 0x20, 0x24, 0x90, 0x3C, 0x48,  //
    0x12, 0x24, 0x09, 0x12, 0x04, 0x89, 0x02, 0x45,  //
    0x01, 0x23, 0x00, 0x91, 0x00, 0x4A, 0x00, 0x3C,  //
};

const uint8_t editToolPointerShape[64] = {
    0x3F, 0xF0, 0x40, 0x08, 0x80, 0x04, 0x82, 0x02,  //
    0x84, 0x01, 0x84, 0x01, 0x84, 0x01, 0x84, 0x01,  //
    0x84, 0x01, 0x84, 0x01, 0x84, 0x01, 0x42, 0x01,  //
    0x21, 0x02, 0x10, 0x04, 0x0F, 0xF8, 0x00, 0x00,  //
};

namespace {
pc98::Registers mouseCall(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  pc98::Registers r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  machine->int33h(r);
  return r;
}
}  // namespace

bool mouseReset() {
  const pc98::Registers r = mouseCall(MouseFunctionReset);
  mouseServices.buttonMaskDriver = r.bx != 0;
  return r.ax != 0;
}

void mouseShow() { mouseCall(MouseFunctionShow); }

void mouseHide() { mouseCall(MouseFunctionHide); }

MouseState mouseRead() {
  const pc98::Registers r = mouseCall(MouseFunctionRead);
  MouseState s;
  s.x = int16_t(r.cx);
  s.y = int16_t(r.dx);
  if (mouseServices.buttonMaskDriver) {
    s.left = int16_t(-(r.bx & 1));
    s.right = int16_t(-((r.bx >> 1) & 1));
  } else {
    // The PC-98 driver answers -1 (down) or 0 in a register per button.
    s.left = int16_t(r.ax);
    s.right = int16_t(r.bx);
  }
  return s;
}

void mouseSetPosition(int16_t x, int16_t y) {
  mouseCall(MouseFunctionSetPosition, uint16_t(x), uint16_t(y));
}

void mouseSetCursorShape(int16_t hotSpotX, int16_t hotSpotY, const uint8_t* shape) {
  // A driver that counts buttons draws its own pointer; the shape block is
  // in the PC-98 driver's layout, so it is not sent there.
  if (mouseServices.buttonMaskDriver) return;
  pc98::Registers r;
  r.ax = MouseFunctionSetShape;
  r.bx = uint16_t(hotSpotX);
  r.cx = uint16_t(hotSpotY);
  r.esdx = shape;
  machine->int33h(r);
}

void waitRetrace(int16_t ms) {
  const int frames = (ms + msPerFrame - 1) / msPerFrame;
  for (int i = 0; i < frames; ++i) {
    while (inp(PortCrtcStatus) & crtcVerticalRetrace) {
    }
    while (!(inp(PortCrtcStatus) & crtcVerticalRetrace)) {
    }
  }
}

void repeatDelay() {
  if (mouseRead().left != -1) return;
  if (mouseServices.repeatCount < repeatSlowPauses) {
    waitRetrace(repeatSlowMs);
    ++mouseServices.repeatCount;
  } else {
    waitRetrace(repeatFastMs);
  }
}

void waitLeftButton(int16_t state) {
  while (mouseRead().left != state) {
  }
}

void waitRightButton(int16_t state) {
  while (mouseRead().right != state) {
  }
}

void waitClick() {
  waitLeftButton(0);
  for (;;) {
    const MouseState s = mouseRead();
    if (s.left || s.right) return;
  }
}
