// Mouse services: the INT 33h driver calls the program uses, the two
// driver conventions, the pointer shapes, and the waits around clicks.
#pragma once

#include <cstdint>

// Button states as callers see them: 0 up, -1 down.
struct MouseState {
  int16_t x = 0;  // screen pixels
  int16_t y = 0;
  int16_t left = 0;   // 0 up, -1 down
  int16_t right = 0;  // 0 up, -1 down
};

// What the mouse services keep for the run.
struct MouseServices {
  // True when the driver reported a button count at reset: it then
  // reports the buttons as a bit mask and keeps its own pointer.
  bool buttonMaskDriver = false;
  int16_t repeatCount = 0;  // auto-repeat pauses taken while the left button stays down
};
extern MouseServices mouseServices;
void mouseServicesReset();

// Pointer shapes in the layout of driver function 9: 16 rows of 2 bytes
// (a set bit is a pixel of the pointer), then 32 zero bytes.
extern const uint8_t arrowPointerShape[64];     // hot spot (1, 1)
extern const uint8_t editToolPointerShape[64];  // hot spot (1, 0)

bool mouseReset();  // true when a driver is installed
void mouseShow();
void mouseHide();
MouseState mouseRead();
void mouseSetPosition(int16_t x, int16_t y);
void mouseSetCursorShape(int16_t hotSpotX, int16_t hotSpotY, const uint8_t* shape);

// (ms + 17) / 18 display frames, counted on the retrace bit of port 0x60.
void waitRetrace(int16_t ms);
// The pause of a held left button: 12 frames for the first four repeats,
// 2 frames after that.
void repeatDelay();
void waitLeftButton(int16_t state);   // until left equals state (0: up)
void waitRightButton(int16_t state);  // the same for the right button
void waitClick();                     // left up, then left or right down
