// Devices on the I/O bus. Each device model is a small struct of its
// registers with read and write on its ports; the machine's bus hands each
// port to the device that claims it and answers 0xFF for ports nobody
// claims, as an empty ISA slot does.
#pragma once

#include <cstdint>

#include "machine/time.hpp"

namespace pc98 {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  // now is the moment of the access: the poll's time in the foreground,
  // the interrupt's due time (plus any waiting inside the handler) in the
  // timer interrupt.
  virtual uint8_t read(uint16_t port, Time now) = 0;
  virtual void write(uint16_t port, uint8_t value, Time now) = 0;
  // True when a read at this moment shows the device not ready (busy bit
  // set, transmitter full): the program is waiting on it, so the machine
  // lets one I/O cycle of time pass before the next access.
  virtual bool waiting(uint16_t port, Time now) const {
    (void)port;
    (void)now;
    return false;
  }
  // read and waiting at once, as the bus asks them (a device may tell both
  // from one look at its state).
  virtual uint8_t readAndWait(uint16_t port, Time now, bool& wait) {
    const uint8_t value = read(port, now);
    wait = waiting(port, now);
    return value;
  }
};

// Length of one I/O cycle of a busy-wait loop: a status read that shows the
// device not ready costs this much time.
constexpr Time ioCycle = 1000;  // ns
// A write to the delay port 0x5F takes this long.
constexpr Time delayPortWrite = 600;  // ns

}  // namespace pc98
