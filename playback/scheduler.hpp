// The timer tick scheduler. While a playback runs, the system timer (i8253
// counter 0 on interrupt request 0 of the master i8259, vector INT 08h) is
// taken over: its rate is set from the tempo, two interrupts to the tick,
// and tickHandler sends each group of playbuf when its delay has run out.
//
//   port  device            use
//   0x00  master i8259      command: non-specific end of interrupt 0x20
//   0x02  master i8259      interrupt mask; bit 0 masks the timer
//   0x71  i8253 counter 0   divisor, low byte then high byte
//   0x77  i8253             control word 0x36: counter 0, low/high, mode 3, binary
//   0x42  system port       bit 5: timer input clock, set 1.9968 MHz, clear 2.4576 MHz
#pragma once

#include <atomic>
#include <cstdint>

#include "base/ports.hpp"
#include "machine/interface.hpp"

constexpr uint8_t interruptEndCommand = 0x20;
constexpr uint8_t timerInterruptBit = 0x01;
constexpr uint8_t timerControlCounter0 = 0x36;
constexpr uint8_t systemSlowClockBit = 0x20;
constexpr uint8_t timerVector = 0x08;

// Divisor x tempo / 120 for each input clock: 200 interrupts a second at
// tempo 120 on both.
constexpr int32_t tickRateSlowClock = 9984;   // 1.9968 MHz
constexpr int32_t tickRateFastClock = 12288;  // 2.4576 MHz
constexpr int32_t timerDivisorMaximum = 65535;

// The scheduler's state. The counts are shared with tickHandler and are
// atomics: the foreground writes them only while the handler is not
// installed, and reads groupIndex in one access.
//
// Where the divisor a tempo needs does not fit counter 0 (tempos below 23
// or 19 on the two clocks), the counter runs at twice the rate with half
// the divisor and tickHandler counts every second interrupt only: the
// interrupts it counts come at the tempo's own rate. programTickRate sets
// interruptsPerCount and interruptsPassed whenever it programs the counter.
struct SchedulerState {
  std::atomic<uint16_t> timerCount{0};         // interrupts since the last group sent
  std::atomic<uint16_t> groupIndex{0};         // last group sent, 0 = none yet
  std::atomic<uint8_t> interruptsPerCount{1};  // 1, or 2 for the slowest tempos
  std::atomic<uint8_t> interruptsPassed{0};    // interrupts passed over since the last counted
  pc98::InterruptHandler savedTimerVector = nullptr;  // INT 08h before installTickHandler
};
extern SchedulerState scheduler;
// The state as at start-up (the atomics are stored one by one: they
// cannot be assigned as a whole).
void schedulerReset();

void installTickHandler();
void removeTickHandler();
void unmaskTimerInterrupt();
void maskTimerInterrupt();
int16_t timerInterruptMasked();  // 1 when bit 0 of the mask is set
int16_t slowTimerClock();        // 1 for the 1.9968 MHz input clock

// Counter 0's divisor for playSettings.tempo, and how many of its
// interrupts tickHandler takes as one; nothing is changed while the timer
// interrupt is unmasked.
int32_t tickDivisor(int tempo, bool slowClock);
int tickInterruptsPerCount(int tempo, bool slowClock);
void programTickRate();

// The INT 08h handler. Each count (an interrupt, or every second one where
// tickInterruptsPerCount says 2) either sends the next group or counts in
// timerCount: a group of delay d goes out at the (d + 1)th count after the
// group before it (the first group counts from the unmask), so its moment
// is fixed by the delays alone.
void tickHandler();
