#include "playback/scheduler.hpp"

#include <algorithm>

#include "base/hardware.hpp"
#include "playback/fmplayback.hpp"
#include "drivers/mpu401.hpp"
#include "drivers/rs232c.hpp"
#include "drivers/ym2203.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"

std::atomic<uint16_t> timerCount{0};
std::atomic<uint16_t> groupIndex{0};
pc98::InterruptHandler savedTimerVector = nullptr;

void installTickHandler() {
  machine->disableInterrupts();
  savedTimerVector = machine->getVector(timerVector);
  machine->setVector(timerVector, tickHandler);
  machine->enableInterrupts();
}

void removeTickHandler() {
  machine->disableInterrupts();
  machine->setVector(timerVector, savedTimerVector);
  machine->enableInterrupts();
}

void unmaskTimerInterrupt() {
  machine->disableInterrupts();
  outp(PortInterruptMask, uint8_t(inp(PortInterruptMask) & ~timerInterruptBit));
  machine->enableInterrupts();
}

void maskTimerInterrupt() {
  machine->disableInterrupts();
  outp(PortInterruptMask, uint8_t(inp(PortInterruptMask) | timerInterruptBit));
  machine->enableInterrupts();
}

int16_t timerInterruptMasked() { return (inp(PortInterruptMask) & timerInterruptBit) ? 1 : 0; }

int16_t slowTimerClock() { return (inp(PortSystemClock) & systemSlowClockBit) ? 1 : 0; }

// A song file may carry any tempo; the timer is programmed for the range
// the tempo control keeps, so there is no division by zero. Counter 0
// holds at most 65,535: the slowest tempos of that range (below 23 or 19
// on the two clocks) play at the slowest rate the counter gives.
int32_t tickDivisor(int tempo, bool slowClock) {
  const int32_t k = slowClock ? tickRateSlowClock : tickRateFastClock;
  const int32_t clamped = std::clamp(tempo, int(tempoMinimum), int(tempoMaximum));
  return std::min(k * 120 / clamped, timerDivisorMaximum);
}

void programTickRate() {
  // Already running: the counter keeps the rate it has.
  if (!timerInterruptMasked()) return;
  const int32_t divisor = tickDivisor(playSettings.tempo, slowTimerClock() != 0);
  outp(PortTimerControl, timerControlCounter0);
  outp(PortTimerCounter0, uint8_t(divisor & 0xFF));
  outp(PortTimerCounter0, uint8_t(divisor >> 8));
}

namespace {

void sendGroup(uint16_t g) {
  const uint8_t* bytes = playbuf[g].bytes;
  switch (outputDevice) {
    case DeviceMpu401: mpuSendBytes(bytes, findByte(bytes, groupEnd)); break;
    case DeviceRs232c: serialSendBytes(bytes, findByte(bytes, groupEnd)); break;
    case DeviceFm: fmSetNotes(fmBlockRows[g], fmFnumRows[g]); break;
    default: break;
  }
}

}  // namespace

// A group of delay d goes out d + 1 interrupts after the group before it:
// timerCount restarts at 0 on the interrupt that sent that group, and the
// group goes when the count has reached d. Group 1 (delay 0) goes on the
// first interrupt after the timer is unmasked.
void tickHandler() {
  // End of interrupt first: a further timer request can then wait in the
  // i8259 while a long group is being sent.
  outp(PortInterruptCommand, interruptEndCommand);
  const uint16_t sent = groupIndex.load(std::memory_order_relaxed);
  if (sent >= groupCount) return;
  const uint16_t next = uint16_t(sent + 1);
  if (timerCount.load(std::memory_order_relaxed) == groupDelay(playbuf[next])) {
    groupIndex.store(next, std::memory_order_release);
    sendGroup(next);
    timerCount.store(0, std::memory_order_relaxed);
  } else {
    timerCount.fetch_add(1, std::memory_order_relaxed);
  }
}
