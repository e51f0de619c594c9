// The machine's time: virtual and real, the polls that let it run on, the
// timer interrupt and, with the real clock, the timer thread; CLI and STI.
#include "machine/machine.hpp"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>

#include "machine/steady_clock.hpp"

namespace pc98 {

void MachineHost::idle(Time duration) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(duration));
}

// ---- who holds the machine (the real clock) ----

bool Machine::heldHere() const {
  const std::thread::id self = std::this_thread::get_id();
  if (self == owner_) return ownerHolds_;
  return guest_.load(std::memory_order_relaxed) == self;
}

void Machine::take() const {
  const std::thread::id self = std::this_thread::get_id();
  if (self == owner_) {
    lock_.lock();
    ownerHolds_ = true;
    return;
  }
  waiting_.fetch_add(1, std::memory_order_acq_rel);
  lock_.lock();
  waiting_.fetch_sub(1, std::memory_order_acq_rel);
  guest_.store(self, std::memory_order_relaxed);
}

void Machine::give() const {
  if (std::this_thread::get_id() == owner_) {
    ownerHolds_ = false;
  } else {
    guest_.store(std::thread::id(), std::memory_order_relaxed);
  }
  lock_.unlock();
}

// Lets every thread that asks for the machine have it before the
// program's thread goes on (the lock alone would let this thread take it
// straight back).
void Machine::handOver() const {
  give();
  while (waiting_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  take();
}

class Machine::LetGo {
 public:
  explicit LetGo(const Machine& m) : m_(m) { m_.give(); }
  ~LetGo() { m_.take(); }
  LetGo(const LetGo&) = delete;
  LetGo& operator=(const LetGo&) = delete;

 private:
  const Machine& m_;
};

void Machine::Hold::enter() {
  const Machine& m = machine_;
  if (std::this_thread::get_id() == m.owner_ && m.ownerHolds_) {
    // The program's own call. Another thread that asks for the machine
    // gets it first, at the start of a call from the foreground with
    // interrupts on.
    state_ = Counted;
    if (m.ownerDepth_++ == 0 && m.waiting_.load(std::memory_order_relaxed) != 0 &&
        m.interruptsEnabled_ && !m.inHandler_ && !m.cliHeld_)
      m.handOver();
    return;
  }
  if (m.heldHere()) return;
  m.take();
  state_ = Taken;
}

void Machine::Hold::leave() {
  if (state_ == Taken) {
    machine_.give();
  } else {
    --machine_.ownerDepth_;
  }
}

// ---- time ----

Time Machine::now() const {
  Hold hold(*this);
  if (inHandler_) return handlerTime_;
  return std::max(clock_->now(), lastTime_);
}

void Machine::passTimeOutside(Time duration) {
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
  Hold hold(*this);
  if (virtual_ && !inHandler_) runTo(t);
}

void Machine::pollHost() {
  if (!host_ || inHandler_) return;
  const Time t = accessTime();
  if (steady_ && !cliHeld_ && heldHere()) {
    LetGo letGo(*this);  // the timer thread may run meanwhile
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
  if (!heldHere()) {
    host_ ? host_->idle(wait) : std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    return;
  }
  LetGo letGo(*this);
  host_ ? host_->idle(wait) : std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
}

// ---- the timer interrupt ----

Time Machine::nextTimerRequest() const { return nextRequest_; }

// Counter 0's rise n is the next to be taken: when it comes, for the
// machine and for the timer thread.
void Machine::setNextRise(int64_t n) {
  nextRise_ = n;
  nextRequest_ = pit_.periodic(0) ? pit_.rise(0, n) : never;
  if (steady_) timerDue_.store(nextRequest_, std::memory_order_relaxed);
}

void Machine::timerRise(Time due) {
  setNextRise(nextRise_ + 1);
  if (pic_.request(0)) serveInterrupts(due);
}

// Rises of counter 0 up to a moment, without serving them: the requests of
// a stretch with interrupts off (one waits, the others are lost).
void Machine::collectTimerRequests(Time upTo) {
  for (Time due = nextTimerRequest(); due <= upTo; due = nextTimerRequest()) {
    setNextRise(nextRise_ + 1);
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
    // When the next rise comes, as the machine last said (the holder
    // keeps it up to date, and wakes this thread when it changes).
    const Time due = timerDue_.load(std::memory_order_relaxed);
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
    if (timerDue_.load(std::memory_order_relaxed) > clock_->now()) continue;  // served meanwhile
    // Asks for the machine: the program's thread lets go of it at its next
    // call or poll with interrupts on.
    Hold hold(*this);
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
  Hold hold(*this);
  return vectors_[number];
}

void Machine::setVector(uint8_t number, InterruptHandler handler) {
  Hold hold(*this);
  vectors_[number] = handler;
}

void Machine::disableInterrupts() {
  Hold hold(*this);
  if (inHandler_ || cliHeld_) {  // the handler's own CLI, or a second one
    interruptsEnabled_ = false;
    return;
  }
  if (steady_ && interruptsEnabled_) {
    // Requests the timer thread has not come to yet fell due before this
    // CLI: they are served first, at their times.
    const Time t = clock_->now();
    for (Time d = nextTimerRequest(); d <= t; d = nextTimerRequest()) timerRise(d);
  }
  cliHeld_ = true;  // until STI: the machine is not let go
  interruptsEnabled_ = false;
}

void Machine::enableInterrupts() {
  Hold hold(*this);
  if (inHandler_) {  // no nesting: the flag only comes back at the handler's end
    return;
  }
  // With the real clock, what rose while interrupts were off is collected
  // here: one request waits, the others are lost.
  if (steady_ && !interruptsEnabled_) collectTimerRequests(clock_->now());
  interruptsEnabled_ = true;
  serveInterrupts(accessTime());
  cliHeld_ = false;
}

}  // namespace pc98
