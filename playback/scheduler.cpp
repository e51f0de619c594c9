#include "playback/scheduler.hpp"

#include <algorithm>

#include "base/hardware.hpp"
#include "drivers/mpu401.hpp"
#include "drivers/rs232c.hpp"
#include "drivers/ym2203.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/fmplayback.hpp"

SchedulerState scheduler;

void schedulerReset() {
  scheduler.timerCount = 0;
  scheduler.groupIndex = 0;
  scheduler.interruptsPerCount = 1;
  scheduler.interruptsPassed = 0;
  scheduler.savedTimerVector = nullptr;
}

void installTickHandler() {
  machine->disableInterrupts();
  scheduler.savedTimerVector = machine->getVector(timerVector);
  machine->setVector(timerVector, tickHandler);
  machine->enableInterrupts();
}

void removeTickHandler() {
  machine->disableInterrupts();
  machine->setVector(timerVector, scheduler.savedTimerVector);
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

namespace {

// A song file may carry any tempo; the timer is programmed for the range
// the tempo control keeps, so there is no division by zero.
int32_t fullDivisor(int tempo, bool slowClock) {
  const int32_t k = slowClock ? tickRateSlowClock : tickRateFastClock;
  const int32_t clamped = std::clamp(tempo, int(tempoMinimum), int(tempoMaximum));
  return k * 120 / clamped;
}

}  // namespace

// Counter 0 holds at most 65,535; a divisor above that is halved (the
// largest, tempo 16 on the 2.4576 MHz clock, is 92,160) and tickHandler
// counts every second interrupt.
int tickInterruptsPerCount(int tempo, bool slowClock) {
  return fullDivisor(tempo, slowClock) > timerDivisorMaximum ? 2 : 1;
}

int32_t tickDivisor(int tempo, bool slowClock) {
  const int32_t full = fullDivisor(tempo, slowClock);
  if (full <= timerDivisorMaximum) return full;
  const int32_t k = slowClock ? tickRateSlowClock : tickRateFastClock;
  return k * 60 / std::clamp(tempo, int(tempoMinimum), int(tempoMaximum));
}

void programTickRate() {
  // Already running: the counter keeps the rate it has.
  if (!timerInterruptMasked()) return;
  const bool slow = slowTimerClock() != 0;
  const int32_t divisor = tickDivisor(playSettings.tempo, slow);
  scheduler.interruptsPerCount.store(uint8_t(tickInterruptsPerCount(playSettings.tempo, slow)),
                                     std::memory_order_relaxed);
  scheduler.interruptsPassed.store(0, std::memory_order_relaxed);
  outp(PortTimerControl, timerControlCounter0);
  outp(PortTimerCounter0, uint8_t(divisor & 0xFF));
  outp(PortTimerCounter0, uint8_t(divisor >> 8));
}

namespace {

void sendGroup(uint16_t g) {
  const uint8_t* bytes = playBuffers.playbuf[g].bytes;
  switch (deviceState.outputDevice) {
    case DeviceMpu401:
      mpuSendBytes(bytes, findByte(bytes, groupEnd));
      break;
    case DeviceRs232c:
      serialSendBytes(bytes, findByte(bytes, groupEnd));
      break;
    case DeviceFm:
      fmSetNotes(fmPlayback.fmBlockRows[g], fmPlayback.fmFnumRows[g]);
      break;
    default:
      break;
  }
}

}  // namespace

// A group of delay d goes out d + 1 interrupts after the group before it:
// timerCount restarts at 0 on the interrupt that sent that group, and the
// group goes when the count has reached d. Group 1 (delay 0) goes on the
// first interrupt after the timer is unmasked. At the slowest tempos only
// the first of every two interrupts counts.
void tickHandler() {
  // End of interrupt first: a further timer request can then wait in the
  // i8259 while a long group is being sent.
  outp(PortInterruptCommand, interruptEndCommand);
  if (scheduler.interruptsPerCount.load(std::memory_order_relaxed) == 2) {
    if (scheduler.interruptsPassed.load(std::memory_order_relaxed) == 0) {
      scheduler.interruptsPassed.store(1, std::memory_order_relaxed);
    } else {
      scheduler.interruptsPassed.store(0, std::memory_order_relaxed);
      return;
    }
  }
  const uint16_t sent = scheduler.groupIndex.load(std::memory_order_relaxed);
  if (sent >= playBuffers.groupCount) return;
  const uint16_t next = uint16_t(sent + 1);
  if (scheduler.timerCount.load(std::memory_order_relaxed) ==
      groupDelay(playBuffers.playbuf[next])) {
    scheduler.groupIndex.store(next, std::memory_order_release);
    sendGroup(next);
    scheduler.timerCount.store(0, std::memory_order_relaxed);
  } else {
    scheduler.timerCount.fetch_add(1, std::memory_order_relaxed);
  }
}
