/*
 * Works out the retrace bit and its next change from the time alone, keeping no state: the phase
 * within the frame decides both, and times before 0 show no retrace.
 */
#include "machine/crtc/crtc.hpp"

namespace pc98 {

namespace {
constexpr Time retraceStart = Crtc::framePeriod - Crtc::retraceLength;  // within a frame
}

bool Crtc::inRetrace(Time t) { return t >= 0 && t % framePeriod >= retraceStart; }

Time Crtc::nextEdge(Time t) {
  if (t < 0) return retraceStart;
  const Time frameBegin = t - t % framePeriod;
  const Time phase = t - frameBegin;
  return phase < retraceStart ? frameBegin + retraceStart : frameBegin + framePeriod;
}

uint8_t Crtc::status(Time t) { return crtcFifoEmpty | (inRetrace(t) ? crtcVerticalRetrace : 0); }

}  // namespace pc98
