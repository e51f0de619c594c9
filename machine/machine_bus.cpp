// The machine's I/O bus: the ports of its own devices (graphics, the
// i8259, the i8253, the system port, the retrace) in one switch, the boards
// and other devices by attachment, and the time an access takes.
#include "machine/machine.hpp"

#include <algorithm>
#include <cstdio>

namespace pc98 {

void Machine::attachPorts(PortDevice& device, std::initializer_list<uint16_t> ports) {
  Lock lock(lock_);
  for (uint16_t port : ports) {
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [&](const auto& d) { return d.first == port; });
    if (it != devices_.end()) {
      it->second = &device;
    } else {
      devices_.emplace_back(port, &device);
    }
  }
}

PortDevice* Machine::attached(uint16_t port) const {
  for (const auto& [p, device] : devices_) {
    if (p == port) return device;
  }
  return nullptr;
}

void Machine::reportUnclaimed(const char* what, unsigned number) {
#ifndef NDEBUG
  // Ports of the boards a machine may lack (the MPU-401, the serial MIDI
  // interface, the sound board, the MIDI keyboard's input board): the
  // program probes them to find out, so their silence is no fault worth a
  // report.
  constexpr uint16_t optionalBoardPorts[] = {0xE0D0, 0xE0D2, 0x30,   0x32,
                                             0x188,  0x18A,  0xE4D0, 0xE4D2};
  for (uint16_t port : optionalBoardPorts) {
    if (number == port) return;
  }
  if (reportedPorts_.test(number)) return;
  reportedPorts_.set(number);
  std::fprintf(stderr, "machine: no device answers %s %04x\n", what, number);
#else
  (void)what;
  (void)number;
#endif
}

// ---- the bus ----

uint8_t Machine::in(uint16_t port) {
  Lock lock(lock_);
  if (port == PortCrtcStatus) return readRetrace();
  const Time t = accessTime();
  return readPort(port, t);
}

void Machine::out(uint16_t port, uint8_t value) {
  Lock lock(lock_);
  noteShownChange();
  writePort(port, value, accessTime());
}

Time Machine::inputPollStep() {
  if (!steady_ || mouse_.buttons[MouseLeft] || mouse_.buttons[MouseRight]) return pollStep;
  if (accessTime() - lastRetraceRead_ < retracePacingGone) return pollStep;
  return timerInterruptCanRun() ? quietPollStep : sleepPollStep;
}

bool Machine::timerInterruptCanRun() const {
  const InterruptHandler handler = vectors_[timerInterrupt];
  return pit_.periodic(0) && !(pic_.mask & 1) && handler && handler != &systemTimerHandler;
}

uint8_t Machine::readRetrace() {
  pollHost();
  const Time t = accessTime();
  lastRetraceRead_ = t;
  const uint8_t status = Crtc::status(t);
  Time until = Crtc::nextEdge(t);
  if (steady_) until = std::min(until, t + pollStep);
  idleUntil(until);
  return status;
}

uint8_t Machine::readPort(uint16_t port, Time t) {
  if (isGraphicsPort(port)) return graphics_.read(port);
  switch (port) {
    case PortPicCommand:
    case PortPicMask:
      return pic_.read(port);
    case PortSystemB:
      return systemPort_.read();
    case PortTimerCounter0:
    case PortTimerCounter1:
    case PortTimerCounter2:
    case PortTimerControl:
      return 0xFF;  // the counts are not read back
  }
  if (PortDevice* device = attached(port)) {
    const uint8_t value = device->read(port, t);
    if (device->waiting(port, t)) passTime(ioCycle);
    return value;
  }
  reportUnclaimed("in", port);
  return 0xFF;
}

void Machine::writePort(uint16_t port, uint8_t value, Time t) {
  if (isGraphicsPort(port)) {
    graphics_.write(port, value);
    return;
  }
  switch (port) {
    case PortPicCommand:
    case PortPicMask:
      pic_.write(port, value);
      serveInterrupts(t);  // an end of interrupt or an unmask may let a request in
      wakeTimerThread();
      return;
    case PortTimerCounter0:
    case PortTimerCounter1:
    case PortTimerCounter2:
    case PortTimerControl: {
      const uint32_t loads = pit_.counters[0].loads;
      const bool running = pit_.periodic(0);
      pit_.write(port, value, t);
      if (pit_.counters[0].loads != loads || pit_.periodic(0) != running) {
        nextRise_ = 1;  // counter 0 starts afresh
        wakeTimerThread();
      }
      return;
    }
    case PortDelay:
      if (PortDevice* device = attached(port)) device->write(port, value, t);
      passTime(delayPortWrite);
      return;
  }
  if (PortDevice* device = attached(port)) {
    device->write(port, value, t);
    return;
  }
  reportUnclaimed("out", port);
}

}  // namespace pc98
