// The timer interrupt with the real clock when the timer thread comes to
// its rises late (here: kept from the machine by a slow host call, after
// which the program reads a port before the thread gets in): every rise is
// still served, none is lost to the thread's lateness.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "machine/machine.hpp"

namespace {

pc98::Machine* running = nullptr;
std::atomic<int> interrupts{0};

void countingHandler() {
  ++interrupts;
  running->out(0x00, 0x20);
}

// Console text reaches the terminal while the graphics are off; this
// terminal takes 30 ms a call, holding the machine meanwhile.
struct SlowTerminal : pc98::MachineHost {
  void terminalText(std::string_view) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
};

TEST(MachineRealClock, LateTimerThreadServesEveryRise) {
  pc98::MachineConfig config;
  config.realTime = true;
  pc98::Machine m(config);
  SlowTerminal terminal;
  m.setHost(&terminal);
  running = &m;
  m.setVector(0x08, countingHandler);
  m.out(0x77, 0x36);  // counter 0, mode 3: 12,288 at 2.4576 MHz, 5 ms
  m.out(0x71, 0x00);
  m.out(0x71, 0x30);
  const auto loaded = std::chrono::steady_clock::now();
  m.out(0x02, 0x00);  // unmask
  for (int i = 0; i < 6; ++i) {
    m.dosWriteConsole("x", 1);
    m.in(0x02);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Masked as the program masks it, with interrupts off: what fell due
  // before is served first.
  const auto masked = std::chrono::steady_clock::now();
  m.disableInterrupts();
  m.out(0x02, 0x01);
  m.enableInterrupts();
  const int rises = int((masked - loaded) / std::chrono::milliseconds(5));
  // Lost ones would leave one interrupt per 30 ms call.
  EXPECT_GE(interrupts.load(), rises - 3) << rises << " rises";
  EXPECT_LE(interrupts.load(), rises + 1);
  m.setHost(nullptr);
}

}  // namespace
