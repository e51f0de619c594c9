// The text display controller's status port: the vertical-retrace bit
// that programs count display frames with.
//
// Port 0x60 (read): bit 2 FIFO empty (always), bit 5 vertical retrace.
//
// The frame is that of the 400-line mode: 440 lines at a line rate of
// 24.83 kHz, 17.72 ms (56.4 Hz). The first 400 lines are shown; during the
// last 40 (1.61 ms) the retrace bit is set. Frame k begins at k frame
// periods after power-on.
#pragma once

#include <cstdint>

#include "machine/time.hpp"

namespace pc98 {

constexpr uint16_t PortCrtcStatus = 0x60;
constexpr uint8_t crtcFifoEmpty = 0x04;
constexpr uint8_t crtcVerticalRetrace = 0x20;

struct Crtc {
  static constexpr Time framePeriod = 17'720'499;                // ns: 440 lines / 24.83 kHz
  static constexpr Time retraceLength = framePeriod * 40 / 440;  // ns: the 40 blank lines

  static bool inRetrace(Time t);
  // The next moment after t at which the retrace bit changes.
  static Time nextEdge(Time t);
  static uint8_t status(Time t);
};

}  // namespace pc98
