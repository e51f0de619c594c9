// The retrace bit of port 0x60 and how reading it lets time pass.
#include "machine/crtc/crtc.hpp"

#include <gtest/gtest.h>

#include "machine/machine.hpp"

namespace {

using pc98::Crtc;
using pc98::Time;

constexpr Time frame = Crtc::framePeriod;
constexpr Time retraceStart = Crtc::framePeriod - Crtc::retraceLength;

TEST(Crtc, RetraceComesOnceAFrameAtTheEndOfIt) {
  EXPECT_NEAR(double(frame), 17.72e6, 0.01e6);  // 56.4 Hz
  struct Case {
    Time t;
    bool retrace;
    Time nextEdge;
  } cases[] = {
      {0, false, retraceStart},
      {retraceStart - 1, false, retraceStart},
      {retraceStart, true, frame},
      {frame - 1, true, frame},
      {frame, false, frame + retraceStart},
      {100 * frame + retraceStart, true, 101 * frame},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crtc::inRetrace(c.t), c.retrace) << c.t;
    EXPECT_EQ(Crtc::nextEdge(c.t), c.nextEdge) << c.t;
    EXPECT_EQ(Crtc::status(c.t) & pc98::crtcVerticalRetrace, c.retrace ? 0x20 : 0) << c.t;
  }
}

// The program's frame wait: per frame, wait for the bit to clear, then
// for it to be set.
void waitFrames(pc98::Machine& m, int frames) {
  for (int i = 0; i < frames; ++i) {
    while (m.in(pc98::PortCrtcStatus)&pc98::crtcVerticalRetrace) {
    }
    while (!(m.in(pc98::PortCrtcStatus)&pc98::crtcVerticalRetrace)) {
    }
  }
}

TEST(Crtc, ReadingThePortLetsTimeRunToTheNextEdge) {
  pc98::Machine m;
  waitFrames(m, 1);
  // The read that saw the bit set came at the retrace start; time ran on
  // to the following edge after it.
  EXPECT_EQ(m.now(), frame);
  const Time start = m.now();
  waitFrames(m, 12);  // the first pause of a held button
  EXPECT_EQ(m.now() - start, 12 * frame);
  // Counting rises of the bit over a second of reads: one a frame.
  int rises = 0;
  bool last = false;
  const Time end = m.now() + pc98::nanosecondsPerSecond;
  while (m.now() < end) {
    const bool bit = m.in(pc98::PortCrtcStatus)&pc98::crtcVerticalRetrace;
    rises += bit && !last;
    last = bit;
  }
  EXPECT_EQ(rises, 56);
}

}  // namespace
