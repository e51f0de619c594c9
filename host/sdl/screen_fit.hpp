// Where the 640 x 400 screen goes in the window: a whole-number scale,
// centred, black bars around it (letterbox); and a point of the window
// back to the screen pixel under it.
#pragma once

namespace host {

constexpr int screenWidth = 640;
constexpr int screenHeight = 400;

struct ScreenRect {
  int x = 0;  // window pixels from the left
  int y = 0;  // window pixels from the top
  int width = screenWidth;
  int height = screenHeight;
  bool operator==(const ScreenRect&) const = default;
};

// The largest whole-number scale at which the screen fits an area, at
// least 1.
int fittingScale(int areaWidth, int areaHeight);

// The screen in a window of this size: the largest whole-number scale that
// fits, centred. A window smaller than the screen shows it shrunk to fit,
// in its proportions, so that it stays whole.
ScreenRect placeScreen(int windowWidth, int windowHeight);

// The screen in a window of windowWidth x windowHeight units whose
// drawable is pixelWidth x pixelHeight pixels (more than the units on a
// high-density display): placed by placeScreen on the pixels, so that
// its scale is whole in pixels, and given in window units, as the mouse
// events have them.
ScreenRect placeScreenInWindow(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);

struct ScreenPoint {
  int x = 0;  // 0-639
  int y = 0;  // 0-399
  bool operator==(const ScreenPoint&) const = default;
};

// The screen pixel under a window point; points on the bars or outside the
// window give the nearest pixel of the screen's edge.
ScreenPoint windowToScreen(const ScreenRect& screen, int windowX, int windowY);

}  // namespace host
