#include "host/sdl/frame_clock.hpp"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr pc98::Time ms = pc98::milliseconds(1);

TEST(WindowFrameClock, InputIsLookedAtOnTheNextPollUnlessAFrameWasJustShown) {
  FrameClock clock(50);  // a refresh every 20 ms
  EXPECT_TRUE(clock.due(0));
  clock.looked(0, true);  // the first frame
  EXPECT_FALSE(clock.due(19 * ms));
  EXPECT_TRUE(clock.due(20 * ms));
  clock.looked(20 * ms, false);  // nothing changed: the next look a refresh on
  EXPECT_EQ(clock.next(), 40 * ms);

  clock.inputCame(30 * ms);  // the last frame was 30 ms ago: look at once
  EXPECT_TRUE(clock.due(30 * ms + 1));
  clock.looked(31 * ms, true);

  clock.inputCame(35 * ms);  // a frame 4 ms ago: not before the refresh is up
  EXPECT_FALSE(clock.due(50 * ms));
  EXPECT_TRUE(clock.due(51 * ms));
}

TEST(WindowFrameClock, ContinuousInputGivesAtMostAFrameARefresh) {
  FrameClock clock(50);
  int frames = 0;
  for (pc98::Time t = 0; t < pc98::nanosecondsPerSecond; t += ms) {
    clock.inputCame(t);  // the pointer moves at every poll
    if (clock.due(t)) {
      ++frames;
      clock.looked(t, true);
    }
  }
  EXPECT_EQ(frames, 50);
}

}  // namespace
}  // namespace host
