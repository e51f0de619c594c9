// The machine as a whole: its clock, its own devices and the boards the
// configuration asks for, and what a host does to it (input, the screen).
// Time and the timer interrupt are in machine_time.cpp, the bus in
// machine_bus.cpp, the BIOS, mouse and MS-DOS services in
// machine_services.cpp.
#include "machine/machine.hpp"

#include <new>

#include "machine/screen/screen.hpp"
#include "machine/steady_clock.hpp"

namespace pc98 {

void systemTimerHandler() {}

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      dos_(config_.dos),
      heap_(config_.heapBytes),
      owner_(std::this_thread::get_id()) {
  if (!attached_) throw std::bad_alloc();
  if (config_.realTime) {
    auto clock = std::make_unique<SteadyClock>();
    steady_ = clock.get();
    clock_ = std::move(clock);
  } else {
    auto clock = std::make_unique<VirtualClock>();
    virtual_ = clock.get();
    clock_ = std::move(clock);
  }
  mouse_.convention = config_.mouse;
  systemPort_.slowTimerClock = config_.slowTimerClock;
  pit_.inputClock = config_.slowTimerClock ? 1'996'800 : 2'457'600;
  vectors_[timerInterrupt] = &systemTimerHandler;
  buildBoards();
  if (steady_) {
    take();  // the program's thread holds the machine from here on
    thread_ = std::thread([this] { timerThread(); });
  }
}

Machine::~Machine() {
  if (thread_.joinable()) {
    stopping_ = true;
    wakeTimerThread();
    if (ownerHolds_) give();  // the timer thread may be waiting for the machine
    thread_.join();
  }
}

void Machine::buildBoards() {
  if (config_.mpu401) {
    mpu_ = std::make_unique<Mpu401>();
    attachPorts(*mpu_, {PortMpuData, PortMpuStatus});
  }
  if (config_.midiInput) {
    midiIn_ = std::make_unique<Mpu401>();
    midiIn_->base = PortMidiInData;
    attachPorts(*midiIn_, {PortMidiInData, PortMidiInStatus});
  }
  if (config_.serialPort) {
    serial_ = std::make_unique<I8251>();
    serial_->ctsActive = config_.serialMidi;
    serial_->clock.divisor = [this] { return uint32_t(pit_.counterDivisor(2)); };
    serial_->clock.inputClockHz = [this] { return pit_.inputClockHz(); };
    attachPorts(*serial_, {PortSerialData, PortSerialControl});
  }
  if (config_.fmBoard) {
    fmSound_ = std::make_unique<FmSound>();
    fm_ = std::make_unique<Ym2203>(fmSound_.get());
    attachPorts(*fm_, {PortFmStatus, PortFmData});
  }
}

// ---- the host's side ----

void Machine::moveMouse(int x, int y) {
  Hold hold(*this);
  noteShownChange();
  mouse_.moveTo(x, y);
}

void Machine::pressMouse(MouseButton button, bool down) {
  Hold hold(*this);
  mouse_.press(button, down);
}

void Machine::typeKeys(std::string_view bytes) {
  Hold hold(*this);
  keyboard_.type(bytes);
}

void Machine::receiveMidi(std::string_view bytes) {
  Hold hold(*this);
  if (!midiIn_) return;
  for (char b : bytes) midiIn_->receive(uint8_t(b));
}

void Machine::renderScreen(const Font& font, Frame& frame, bool pointer) const {
  Hold hold(*this);
  pc98::renderScreen(ScreenSources{graphics_, text_, mouse_}, font, frame, pointer);
}

void Machine::renderScreen(const Font& font, IndexedFrame& frame, bool pointer) const {
  Hold hold(*this);
  pc98::renderScreen(ScreenSources{graphics_, text_, mouse_}, font, frame, pointer);
}

std::string Machine::textRows() const {
  Hold hold(*this);
  return text_.rowsUtf8();
}

}  // namespace pc98
