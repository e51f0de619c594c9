// The machine's I/O bus: every port of its own devices (graphics, the
// i8259, the i8253, the system port, the retrace, the delay port) by name
// in one table, the boards and other devices by attachment, and the time
// an access takes.
#include "machine/machine.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace pc98 {

namespace {

// Who answers a port of the machine's own.
enum class BusOwner : uint8_t {
  None,        // a board's, an attached device's, or nobody's
  Graphics,    // pages, planes, palette, display on/off
  Interrupts,  // the i8259
  SystemPort,  // the timer clock's bit (read)
  Timer,       // the i8253 (write; the counts are not read back)
  Retrace,     // the text display controller's status (read): a poll
  Delay,       // the delay port (write): takes its time
};

struct BusPort {
  uint16_t port;
  BusOwner owner;
};

// Every port of the machine's own devices.
constexpr BusPort machinePorts[] = {
    {PortPicCommand, BusOwner::Interrupts},   // 0x00 i8259 command
    {PortPicMask, BusOwner::Interrupts},      // 0x02 i8259 mask
    {PortSystemB, BusOwner::SystemPort},      // 0x42 system port B
    {PortDelay, BusOwner::Delay},             // 0x5F delay
    {PortCrtcStatus, BusOwner::Retrace},      // 0x60 text display status
    {PortModeFlipFlop1, BusOwner::Graphics},  // 0x68 mode flip-flop 1
    {PortModeFlipFlop2, BusOwner::Graphics},  // 0x6A mode flip-flop 2
    {PortTimerCounter0, BusOwner::Timer},     // 0x71 i8253 counter 0
    {PortTimerCounter1, BusOwner::Timer},     // 0x73 i8253 counter 1
    {PortTimerCounter2, BusOwner::Timer},     // 0x75 i8253 counter 2
    {PortTimerControl, BusOwner::Timer},      // 0x77 i8253 control
    {PortGdcCommand, BusOwner::Graphics},     // 0xA2 graphics display command
    {PortDisplayPage, BusOwner::Graphics},    // 0xA4 display page
    {PortDrawingPage, BusOwner::Graphics},    // 0xA6 drawing page
    {PortPalette37, BusOwner::Graphics},      // 0xA8 palette 3/7, analog entry
    {PortPalette15, BusOwner::Graphics},      // 0xAA palette 1/5, analog green
    {PortPalette26, BusOwner::Graphics},      // 0xAC palette 2/6, analog red
    {PortPalette04, BusOwner::Graphics},      // 0xAE palette 0/4, analog blue
};

// The ports of the boards a machine may lack (the MPU-401, the serial MIDI
// interface, the sound board, the MIDI keyboard's input board): the
// program probes them to find out, so their silence is no fault worth a
// report.
constexpr uint16_t optionalBoardPorts[] = {PortMpuData,       PortMpuStatus,   PortSerialData,
                                           PortSerialControl, PortFmStatus,    PortFmData,
                                           PortMidiInData,    PortMidiInStatus};

// The table by port number (the machine's own ports all lie below 0x100).
constexpr std::array<BusOwner, 0x100> ownersByPort = [] {
  std::array<BusOwner, 0x100> owners{};
  for (const BusPort& p : machinePorts) owners[p.port] = p.owner;
  return owners;
}();

constexpr BusOwner ownerOf(uint16_t port) {
  return port < ownersByPort.size() ? ownersByPort[port] : BusOwner::None;
}

static_assert(ownerOf(PortCrtcStatus) == BusOwner::Retrace &&
              ownerOf(PortPalette04) == BusOwner::Graphics);

}  // namespace

void Machine::attachPorts(PortDevice& device, std::initializer_list<uint16_t> ports) {
  Hold hold(*this);
  for (uint16_t port : ports) attached_[port] = &device;
}

PortDevice* Machine::attached(uint16_t port) const { return attached_[port]; }

void Machine::reportUnclaimed(const char* what, unsigned number) {
#ifndef NDEBUG
  if (std::find(std::begin(optionalBoardPorts), std::end(optionalBoardPorts), number) !=
      std::end(optionalBoardPorts))
    return;
  if (reportedPorts_.test(number)) return;
  reportedPorts_.set(number);
  std::fprintf(stderr, "machine: no device answers %s %04x\n", what, number);
#else
  (void)what;
  (void)number;
#endif
}

// ---- the bus ----

// The boards' ports and the delay port first: a driver's busy waits and
// delays are most of the program's accesses.
uint8_t Machine::in(uint16_t port) {
  Hold hold(*this);
  const BusOwner owner = ownerOf(port);
  if (owner == BusOwner::None) {
    if (PortDevice* device = attached_[port]) {
      bool wait = false;
      const uint8_t value = device->readAndWait(port, accessTime(), wait);
      if (wait) passTime(ioCycle);
      return value;
    }
  }
  if (owner == BusOwner::Retrace) return readRetrace();
  return readPort(port, accessTime());
}

void Machine::out(uint16_t port, uint8_t value) {
  Hold hold(*this);
  const Time t = accessTime();
  const BusOwner owner = ownerOf(port);
  // (Only the machine's own devices show anything: the boards and the
  // delay port leave the screen as it was.)
  if (owner == BusOwner::None) {
    if (PortDevice* device = attached_[port]) {
      device->write(port, value, t);
      return;
    }
  } else if (owner == BusOwner::Delay) {
    if (PortDevice* device = attached_[port]) device->write(port, value, t);
    passTime(delayPortWrite);
    return;
  }
  noteShownChange();
  writePort(port, value, t);
}

Time Machine::inputPollStep() {
  if (!steady_ || mouse_.buttons[MouseLeft] || mouse_.buttons[MouseRight]) return pollStep;
  if (accessTime() - lastRetraceRead_ < retracePacingGone) return pollStep;
  return timerInterruptCanRun() ? quietPollStep : sleepPollStep;
}

bool Machine::waitsForInputOnly() const {
  if (mouse_.buttons[MouseLeft] || mouse_.buttons[MouseRight]) return false;
  return lastTime_ - lastRetraceRead_ >= retracePacingGone && !timerInterruptCanRun();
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
  switch (ownerOf(port)) {
    case BusOwner::Graphics:
      return graphics_.read(port);
    case BusOwner::Interrupts:
      return pic_.read(port);
    case BusOwner::SystemPort:
      return systemPort_.read();
    case BusOwner::Timer:
      return 0xFF;  // the counts are not read back
    default:
      break;  // (the delay port is written only)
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
  switch (ownerOf(port)) {
    case BusOwner::Graphics:
      graphics_.write(port, value);
      return;
    case BusOwner::Interrupts:
      pic_.write(port, value);
      serveInterrupts(t);  // an end of interrupt or an unmask may let a request in
      wakeTimerThread();
      return;
    case BusOwner::Timer: {
      const uint32_t loads = pit_.counters[0].loads;
      const bool running = pit_.periodic(0);
      pit_.write(port, value, t);
      const bool restarts = pit_.counters[0].loads != loads || pit_.periodic(0) != running;
      setNextRise(restarts ? 1 : nextRise_);  // counter 0 starts afresh on a new count
      if (restarts) wakeTimerThread();
      return;
    }
    default:
      break;  // (the system port and the retrace are read only; out takes the delay port)
  }
  if (PortDevice* device = attached(port)) {
    device->write(port, value, t);
    return;
  }
  reportUnclaimed("out", port);
}

}  // namespace pc98
