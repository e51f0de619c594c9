/*
 * Places the 640 x 400 screen in a window and maps window points back to screen pixels, in integer
 * arithmetic. Placement enlarges by whole steps when the window holds the screen and otherwise
 * shrinks to the tighter side. For a drawable with its own pixel size it is worked out in pixels,
 * then converted to window units.
 */
#include "host/sdl/screen_fit.hpp"

#include <algorithm>

namespace host {

int fittingScale(int areaWidth, int areaHeight) {
  return std::max(1, std::min(areaWidth / screenWidth, areaHeight / screenHeight));
}

ScreenRect placeScreen(int windowWidth, int windowHeight) {
  ScreenRect r;
  if (windowWidth >= screenWidth && windowHeight >= screenHeight) {
    const int scale = fittingScale(windowWidth, windowHeight);
    r.width = screenWidth * scale;
    r.height = screenHeight * scale;
  } else if (windowWidth * screenHeight < windowHeight * screenWidth) {  // narrower than 8:5
    // A 320 x 400 window lands here, as 320 * 400 is less than 400 * 640, and gets 320 x 200; the
    // minimum of 1 keeps a side from becoming 0.
    r.width = std::max(1, windowWidth);
    r.height = std::max(1, windowWidth * screenHeight / screenWidth);
  } else {
    r.height = std::max(1, windowHeight);
    r.width = std::max(1, windowHeight * screenWidth / screenHeight);
  }
  r.x = (windowWidth - r.width) / 2;
  r.y = (windowHeight - r.height) / 2;
  return r;
}

ScreenRect placeScreenInWindow(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight) {
  if (pixelWidth <= 0 || pixelHeight <= 0) return placeScreen(windowWidth, windowHeight);
  const ScreenRect r = placeScreen(pixelWidth, pixelHeight);
  if (pixelWidth == windowWidth && pixelHeight == windowHeight) return r;
  return {r.x * windowWidth / pixelWidth, r.y * windowHeight / pixelHeight,
          r.width * windowWidth / pixelWidth, r.height * windowHeight / pixelHeight};
}

ScreenPoint windowToScreen(const ScreenRect& screen, int windowX, int windowY) {
  // Floor division, so that a point left of or above the screen clamps to 0.
  auto toScreen = [](int offset, int size, int pixels) {
    // Widened before multiplying, as a far-off point times 640 could overflow an int.
    const long long scaled = (long long)offset * pixels;
    const long long q = scaled >= 0 ? scaled / size : -((-scaled + size - 1) / size);
    return int(std::clamp<long long>(q, 0, pixels - 1));
  };
  return {toScreen(windowX - screen.x, screen.width, screenWidth),
          toScreen(windowY - screen.y, screen.height, screenHeight)};
}

}  // namespace host
