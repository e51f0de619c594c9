// The MIDI wire behind a MIDI device model: every byte the device puts out,
// with its moment.
#pragma once

#include <cstdint>

#include "machine/time.hpp"

namespace pc98 {

class MidiOut {
 public:
  virtual ~MidiOut() = default;
  virtual void midiByte(Time when, uint8_t byte) = 0;
};

}  // namespace pc98
