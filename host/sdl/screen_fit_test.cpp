#include "host/sdl/screen_fit.hpp"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ScreenFit, TheLargestWholeScaleThatFits) {
  struct Case {
    int width, height, scale;
  } cases[] = {
      {640, 400, 1},   {1279, 800, 1},  {1280, 799, 1},  {1280, 800, 2},
      {1920, 1080, 2}, {1920, 1200, 3}, {3840, 2160, 5}, {300, 200, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fittingScale(c.width, c.height), c.scale) << c.width << "x" << c.height;
  }
}

TEST(ScreenFit, CentredWithBarsOrShrunkToFit) {
  struct Case {
    int width, height;
    ScreenRect screen;
  } cases[] = {
      {1280, 800, {0, 0, 1280, 800}},
      {1920, 1080, {320, 140, 1280, 800}},  // bars on all four sides
      {1000, 1000, {180, 300, 640, 400}},
      {641, 401, {0, 0, 640, 400}},    // an odd pixel over: the screen at the top left
      {320, 400, {0, 100, 320, 200}},  // narrower than the screen: shrunk, in proportion
      {640, 200, {160, 0, 320, 200}},  // lower than the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placeScreen(c.width, c.height), c.screen) << c.width << "x" << c.height;
  }
}

// On a high-density display the scale is whole in the drawable's pixels,
// and the screen's place is told in window units for the mouse.
TEST(ScreenFit, HighDensityDrawablesScaleByTheirPixels) {
  struct Case {
    int windowWidth, windowHeight, pixelWidth, pixelHeight;
    ScreenRect pixels, window;
  } cases[] = {
      {1280, 800, 1280, 800, {0, 0, 1280, 800}, {0, 0, 1280, 800}},  // no high density
      {640, 400, 1280, 800, {0, 0, 1280, 800}, {0, 0, 640, 400}},    // twice the density
      {1000, 550, 2000, 1100, {360, 150, 1280, 800}, {180, 75, 640, 400}},
      // One and a half: 1350 x 840 pixels hold the screen at 2, centred.
      {900, 560, 1350, 840, {35, 20, 1280, 800}, {23, 13, 853, 533}},
      {640, 400, 0, 0, {0, 0, 640, 400}, {0, 0, 640, 400}},  // no drawable told
  };
  for (const Case& c : cases) {
    if (c.pixelWidth > 0) {
      EXPECT_EQ(placeScreen(c.pixelWidth, c.pixelHeight), c.pixels);
    }
    EXPECT_EQ(placeScreenInWindow(c.windowWidth, c.windowHeight, c.pixelWidth, c.pixelHeight),
              c.window)
        << c.windowWidth << "x" << c.windowHeight << " in " << c.pixelWidth << "x" << c.pixelHeight;
  }
}

TEST(ScreenFit, WindowPointsToScreenPixelsClampedToTheScreen) {
  const ScreenRect scaled{320, 140, 1280, 800};
  const ScreenRect shrunk{0, 100, 320, 200};
  struct Case {
    ScreenRect screen;
    int x, y;
    ScreenPoint pixel;
  } cases[] = {
      {scaled, 320, 140, {0, 0}},       {scaled, 321, 141, {0, 0}},      {scaled, 322, 143, {1, 1}},
      {scaled, 1599, 939, {639, 399}},  {scaled, 1000, 500, {340, 180}}, {scaled, 0, 0, {0, 0}},
      {scaled, 319, 139, {0, 0}},  // on the bars
      {scaled, 1919, 1079, {639, 399}}, {scaled, 1600, 500, {639, 180}}, {scaled, -40, -3, {0, 0}},
      {scaled, 5000, 5000, {639, 399}},  // outside, held
      {shrunk, 1, 101, {2, 2}},         {shrunk, 319, 299, {638, 398}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowToScreen(c.screen, c.x, c.y), c.pixel) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace host
