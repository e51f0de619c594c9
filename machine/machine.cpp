#include "machine/machine.hpp"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cstdio>

#include "machine/screen/screen.hpp"
#include "machine/steady_clock.hpp"

namespace pc98 {

void systemTimerHandler() {}

void MachineHost::idle(Time duration) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(duration));
}

namespace {

constexpr uint8_t crtBiosSetMode = 0x42;

// Releases the whole hold of the calling thread on a recursive mutex for a
// while (host calls that may block), taking it back afterwards.
class Unlocked {
 public:
  explicit Unlocked(std::recursive_mutex& m) : m_(m) { m_.unlock(); }
  ~Unlocked() { m_.lock(); }
  Unlocked(const Unlocked&) = delete;
  Unlocked& operator=(const Unlocked&) = delete;

 private:
  std::recursive_mutex& m_;
};

}  // namespace

Machine::Machine(MachineConfig config)
    : config_(std::move(config)), dos_(config_.dos), heap_(config_.heapBytes) {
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
  if (steady_) thread_ = std::thread([this] { timerThread(); });
}

Machine::~Machine() {
  if (cliHeld_) {  // a run that ended with interrupts off
    cliHeld_ = false;
    lock_.unlock();
  }
  if (thread_.joinable()) {
    stopping_ = true;
    wakeTimerThread();
    thread_.join();
  }
}

void Machine::buildBoards() {
  if (config_.mpu401) {
    mpu_ = std::make_unique<Mpu401>();
    attachPorts(*mpu_, {PortMpuData, PortMpuStatus});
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
  // interface, the sound board): the program probes them to find out, so
  // their silence is no fault worth a report.
  constexpr uint16_t optionalBoardPorts[] = {0xE0D0, 0xE0D2, 0x30, 0x32, 0x188, 0x18A};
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

// ---- time ----

Time Machine::now() const {
  Lock lock(lock_);
  if (inHandler_) return handlerTime_;
  return std::max(clock_->now(), lastTime_);
}

Time Machine::accessTime() {
  Time t = inHandler_ ? handlerTime_ : clock_->now();
  if (t < lastTime_) t = lastTime_;
  lastTime_ = t;
  return t;
}

void Machine::passTime(Time duration) {
  if (inHandler_) {
    handlerTime_ += duration;
    return;
  }
  if (virtual_) {
    runTo(accessTime() + duration);
    // A program that waits on a device for long still meets the host's
    // deadlines (the runner's time limit among them).
    if (host_ && virtual_->now() >= host_->nextDeadline()) host_->poll(*this, virtual_->now());
    return;
  }
  const Time until = clock_->now() + duration;
  while (clock_->now() < until) {
  }
}

void Machine::runTo(Time t) {
  for (Time due = nextTimerRequest(); due <= t; due = nextTimerRequest()) {
    virtual_->advanceTo(due);
    timerRise(due);
  }
  virtual_->advanceTo(t);
}

void Machine::runUntil(Time t) {
  Lock lock(lock_);
  if (virtual_ && !inHandler_) runTo(t);
}

void Machine::pollHost() {
  if (!host_ || inHandler_) return;
  const Time t = accessTime();
  if (steady_ && !cliHeld_) {
    Unlocked unlocked(lock_);  // the timer thread may run meanwhile
    host_->poll(*this, t);
  } else {
    host_->poll(*this, t);
  }
}

void Machine::idleUntil(Time until) {
  if (inHandler_) return;
  if (virtual_) {
    if (host_) until = std::min(until, host_->nextDeadline());
    runTo(std::max(until, virtual_->now()));
    return;
  }
  const Time wait = until - clock_->now();
  if (wait <= 0) return;
  if (cliHeld_) {  // interrupts off: nothing may run meanwhile anyway
    host_ ? host_->idle(wait) : std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    return;
  }
  Unlocked unlocked(lock_);
  host_ ? host_->idle(wait) : std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
}

// ---- the timer interrupt ----

Time Machine::nextTimerRequest() const {
  if (!pit_.periodic(0)) return never;
  return pit_.rise(0, nextRise_);
}

void Machine::timerRise(Time due) {
  ++nextRise_;
  if (pic_.request(0)) serveInterrupts(due);
}

// Rises of counter 0 up to a moment, without serving them: the requests of
// a stretch with interrupts off (one waits, the others are lost).
void Machine::collectTimerRequests(Time upTo) {
  for (Time due = nextTimerRequest(); due <= upTo; due = nextTimerRequest()) {
    ++nextRise_;
    pic_.request(0);
  }
}

void Machine::serveInterrupts(Time t) {
  while (interruptsEnabled_ && !inHandler_ && pic_.ready(0)) {
    const Time due = t;
    const Time start = std::max(t, lastTime_);
    t = runTimerHandler(start);
    // What rose while the handler ran waits. With the real clock the timer
    // thread can come to a rise late; the rises that fell due meanwhile
    // are not the handler's doing and are served in turn, as the hardware
    // would have served them on time.
    collectTimerRequests(virtual_ ? t : due + (t - start));
    if (virtual_) virtual_->advanceTo(t);
  }
}

Time Machine::runTimerHandler(Time start) {
  pic_.acknowledge(0);
  const InterruptHandler handler = vectors_[timerInterrupt];
  if (!handler || handler == &systemTimerHandler) {
    pic_.endOfInterrupt();
    return start;
  }
  struct Restore {
    Machine& m;
    ~Restore() {
      m.inHandler_ = false;
      m.interruptsEnabled_ = true;  // IRET restores the flag the interrupt cleared
    }
  } restore{*this};
  inHandler_ = true;
  interruptsEnabled_ = false;
  handlerTime_ = start;
  handler();
  noteShownChange();  // what it drew is all there now
  return handlerTime_;
}

// The timer thread sleeps until shortly before a rise and spins the rest
// of the way: a thread woken by the system alone comes some hundred
// microseconds late, and more on a busy machine.
constexpr Time timerSpinAhead = 250'000;  // ns

void Machine::timerThread() {
#if defined(__linux__)
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake-ups as exact as the system can
#endif
  while (!stopping_) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> w(wakeMutex_);
      seen = wakeups_;
    }
    Time due;
    {
      Lock lock(lock_);
      due = nextTimerRequest();
    }
    {
      std::unique_lock<std::mutex> w(wakeMutex_);
      auto woken = [&] { return stopping_ || wakeups_ != seen; };
      if (due == never) {
        wake_.wait(w, woken);
        continue;
      }
      if (wake_.wait_until(w, steady_->at(due - timerSpinAhead), woken)) continue;
    }
    while (clock_->now() < due && !stopping_) {
      std::lock_guard<std::mutex> w(wakeMutex_);
      if (wakeups_ != seen) break;  // something changed: look again
    }
    // Waits while the program has interrupts off or is inside a service.
    Lock lock(lock_);
    if (stopping_) return;
    const Time t = clock_->now();
    for (Time d = nextTimerRequest(); d <= t; d = nextTimerRequest()) timerRise(d);
  }
}

void Machine::wakeTimerThread() {
  if (!steady_) return;
  {
    std::lock_guard<std::mutex> w(wakeMutex_);
    ++wakeups_;
  }
  wake_.notify_one();
}

InterruptHandler Machine::getVector(uint8_t number) {
  Lock lock(lock_);
  return vectors_[number];
}

void Machine::setVector(uint8_t number, InterruptHandler handler) {
  Lock lock(lock_);
  vectors_[number] = handler;
}

void Machine::disableInterrupts() {
  lock_.lock();
  if (inHandler_ || cliHeld_) {  // the handler's own CLI, or a second one
    interruptsEnabled_ = false;
    lock_.unlock();
    return;
  }
  if (steady_ && interruptsEnabled_) {
    // Requests the timer thread has not come to yet fell due before this
    // CLI: they are served first, at their times.
    const Time t = clock_->now();
    for (Time d = nextTimerRequest(); d <= t; d = nextTimerRequest()) timerRise(d);
  }
  cliHeld_ = true;  // kept until STI
  interruptsEnabled_ = false;
}

void Machine::enableInterrupts() {
  Lock lock(lock_);
  if (inHandler_) {  // no nesting: the flag only comes back at the handler's end
    return;
  }
  // With the real clock, what rose while interrupts were off is collected
  // here: one request waits, the others are lost.
  if (steady_ && !interruptsEnabled_) collectTimerRequests(clock_->now());
  interruptsEnabled_ = true;
  serveInterrupts(accessTime());
  if (cliHeld_) {
    cliHeld_ = false;
    lock_.unlock();
  }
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

// ---- memory, BIOS, mouse ----

uint8_t* Machine::plane(int index) {
  Lock lock(lock_);
  noteShownChange();  // the program draws through the pointer
  return graphics_.drawingPlane(index);
}

uint8_t Machine::readMemory(uint16_t segment, uint16_t offset) {
  const uint32_t address = uint32_t(segment) * 16 + offset;
  if (address == biosClockByteOffset) return systemPort_.biosByte();
  return 0;
}

void Machine::int18h(Registers& r) {
  Lock lock(lock_);
  noteShownChange();
  if (r.ax >> 8 == crtBiosSetMode) {
    graphics_.setScreenMode(uint8_t(r.cx >> 8));
    return;
  }
  reportUnclaimed("INT 18h function", 0x1800u | (r.ax >> 8));
}

void Machine::int33h(Registers& r) {
  Lock lock(lock_);
  if (r.ax != MouseFunctionRead) {
    noteShownChange();
    mouse_.call(r);
    return;
  }
  pollHost();
  mouse_.call(r);
  const MouseReading reading{r.ax, r.bx, r.cx, r.dx};
  // A read that finds the mouse moved moves the pointer shown.
  if (reading != lastMouseReading_) noteShownChange();
  if (reading == lastMouseReading_) idleUntil(accessTime() + inputPollStep());
  lastMouseReading_ = reading;
}

// ---- MS-DOS ----

int Machine::dosCreate(const char* name) {
  Lock lock(lock_);
  return dos_.create(name);
}
int Machine::dosCreateUnique(char* name) {
  Lock lock(lock_);
  return dos_.createUnique(name);
}
int Machine::dosOpen(const char* name, DosOpenMode mode) {
  Lock lock(lock_);
  return dos_.open(name, mode);
}
int Machine::dosClose(int handle) {
  Lock lock(lock_);
  return dos_.close(handle);
}
int Machine::dosRead(int handle, void* buffer, int count) {
  Lock lock(lock_);
  return dos_.read(handle, buffer, count);
}
int Machine::dosWrite(int handle, const void* buffer, int count) {
  Lock lock(lock_);
  noteShownChange();  // the console's handles write on the screen
  return dos_.write(handle, buffer, count);
}
int Machine::dosDelete(const char* name) {
  Lock lock(lock_);
  return dos_.remove(name);
}
int Machine::dosRename(const char* from, const char* to) {
  Lock lock(lock_);
  return dos_.rename(from, to);
}
int Machine::dosCommit(int handle) {
  Lock lock(lock_);
  return dos_.commit(handle);
}
void Machine::dosSetTransferArea(uint8_t* area) {
  Lock lock(lock_);
  dos_.setTransferArea(area);
}
bool Machine::dosFindFirst(const char* pattern, uint8_t attributes) {
  Lock lock(lock_);
  return dos_.findFirst(pattern, attributes);
}
bool Machine::dosFindNext() {
  Lock lock(lock_);
  return dos_.findNext();
}

void Machine::dosWriteConsole(const char* bytes, size_t count) {
  Lock lock(lock_);
  noteShownChange();
  // While the graphics are off the console is what the user looks at: the
  // terminal gets the text too.
  std::string echo;
  console_.write(reinterpret_cast<const uint8_t*>(bytes), count,
                 graphics_.displayOn ? nullptr : &echo);
  if (!echo.empty() && host_) host_->terminalText(echo);
}

int Machine::dosDirectConsoleInput() {
  Lock lock(lock_);
  pollHost();
  const int b = keyboard_.take();
  if (b < 0) idleUntil(accessTime() + inputPollStep());
  return b;
}

bool Machine::dosKeyPending() {
  Lock lock(lock_);
  pollHost();
  // A key that waits untaken is nothing new to a second test.
  const bool pending = keyboard_.pending();
  if (!pending || keyboard_.changes == keyPendingSeen_) idleUntil(accessTime() + inputPollStep());
  keyPendingSeen_ = keyboard_.changes;
  return pending;
}

// One line from the keyboard, echoed on the console as it is typed; end is
// echoed after Return.
std::string Machine::readKeyboardLine(size_t room, const char* end) {
  LineEditor editor(room);
  for (;;) {
    pollHost();
    bool done = false;
    std::string echo;
    while (!done) {
      const int b = keyboard_.take();
      if (b < 0) break;
      done = editor.key(uint8_t(b), echo);
    }
    if (done) echo += end;
    if (!echo.empty()) dosWriteConsole(echo.data(), echo.size());
    if (done) return editor.line();
    idleUntil(accessTime() + inputPollStep());
  }
}

int Machine::dosReadStandardInput() {
  Lock lock(lock_);
  if (standardInput_.empty()) standardInput_ = readKeyboardLine(SIZE_MAX, "\r\n") + "\n";
  const int b = uint8_t(standardInput_.front());
  standardInput_.erase(0, 1);
  return b;
}

int Machine::dosReadLine(char* buffer, int size) {
  Lock lock(lock_);
  if (size <= 0) return 0;
  const std::string line = readKeyboardLine(size_t(size - 1), "\r");
  std::copy(line.begin(), line.end(), buffer);
  buffer[line.size()] = '\0';
  return int(line.size());
}

void* Machine::heapAllocate(size_t bytes) {
  Lock lock(lock_);
  return heap_.allocate(bytes);
}

void Machine::heapRelease(void* block) {
  Lock lock(lock_);
  heap_.release(block);
}

// The copy is the program's alone until it is whole: no device reads it,
// so it needs no lock.
void Machine::songCopyBegin() { songCopy_ = {}; }

void Machine::songCopyWrite(const char* bytes, int count) {
  if (count > 0) songCopy_.bytes.append(bytes, size_t(count));
}

void Machine::songCopyEnd(const char* name, bool unsaved) {
  songCopy_.name = name;
  songCopy_.unsaved = unsaved;
  if (songKeeper_) songKeeper_(songCopy_);
  songCopy_ = {};
}

// ---- the host's side ----

void Machine::moveMouse(int x, int y) {
  Lock lock(lock_);
  noteShownChange();
  mouse_.moveTo(x, y);
}

void Machine::pressMouse(MouseButton button, bool down) {
  Lock lock(lock_);
  mouse_.press(button, down);
}

void Machine::typeKeys(std::string_view bytes) {
  Lock lock(lock_);
  keyboard_.type(bytes);
}

void Machine::renderScreen(const Font& font, Frame& frame, bool pointer) const {
  Lock lock(lock_);
  pc98::renderScreen(ScreenSources{graphics_, text_, mouse_}, font, frame, pointer);
}

std::string Machine::textRows() const {
  Lock lock(lock_);
  return text_.rowsUtf8();
}

}  // namespace pc98
