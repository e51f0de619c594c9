// The timer interrupt as a program sees it through the machine: counter 0
// programmed through ports 0x77/0x71, request 0 unmasked at port 0x02, a
// handler in the INT 08h vector that ends each interrupt at port 0x00.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "machine/machine.hpp"

namespace {

using pc98::Machine;
using pc98::MachineConfig;
using pc98::Time;

constexpr uint16_t portMark = 0xE0D0;  // where the test handler leaves its marks

// A device that keeps the moment of every write, and that can hold the
// handler up by reporting itself busy for a number of status reads.
struct MarkDevice : pc98::PortDevice {
  std::vector<Time> writes;
  int busyReads = 0;
  uint8_t read(uint16_t, Time) override { return busyReads > 0 ? 0x40 : 0x00; }
  void write(uint16_t, uint8_t, Time now) override { writes.push_back(now); }
  bool waiting(uint16_t, Time) const override { return busyReads > 0; }
};

Machine* current = nullptr;
MarkDevice* marks = nullptr;
int handlerCalls = 0;
std::vector<int> busyOnCall;  // status reads the handler waits on call n (index n - 1)

void countingHandler() {
  current->out(pc98::PortPicCommand, pc98::picEndOfInterrupt);
  ++handlerCalls;
  current->out(portMark, 0);
  if (size_t(handlerCalls) <= busyOnCall.size()) {
    marks->busyReads = busyOnCall[size_t(handlerCalls - 1)];
    while (current->in(portMark)&0x40) --marks->busyReads;
  }
}

void handlerWithoutEndOfInterrupt() {
  ++handlerCalls;
  current->out(portMark, 0);
}

struct TimerFixture : ::testing::Test {
  std::unique_ptr<Machine> machine;
  MarkDevice device;

  void start(bool slowClock, bool realTime = false) {
    MachineConfig config;
    config.slowTimerClock = slowClock;
    config.realTime = realTime;
    machine = std::make_unique<Machine>(config);
    device.writes.clear();
    device.busyReads = 0;
    machine->attachPorts(device, {portMark});
    current = machine.get();
    marks = &device;
    handlerCalls = 0;
    busyOnCall.clear();
  }
  void TearDown() override {
    machine.reset();
    current = nullptr;
  }

  // The program's side, in the order a playback does it.
  void install(pc98::InterruptHandler handler) {
    machine->disableInterrupts();
    machine->setVector(pc98::timerInterrupt, handler);
    machine->enableInterrupts();
  }
  void program(uint16_t divisor) {
    machine->out(pc98::PortTimerControl, 0x36);
    machine->out(pc98::PortTimerCounter0, uint8_t(divisor));
    machine->out(pc98::PortTimerCounter0, uint8_t(divisor >> 8));
  }
  void setMasked(bool masked) {
    machine->disableInterrupts();
    const uint8_t m = machine->in(pc98::PortPicMask);
    machine->out(pc98::PortPicMask, masked ? m | 1 : m & ~1);
    machine->enableInterrupts();
  }
  // The foreground polls the keyboard until time t.
  void pollUntil(Time t) {
    while (machine->now() < t) machine->dosKeyPending();
  }
};

TEST_F(TimerFixture, ClockIsReportedAtPort42AndInTheBiosByte) {
  for (bool slow : {false, true}) {
    start(slow);
    EXPECT_EQ(machine->in(pc98::PortSystemB)&0x20, slow ? 0x20 : 0);
    EXPECT_EQ(machine->readMemory(0x0000, 0x0501) & 0x80, slow ? 0x80 : 0);
    EXPECT_EQ(machine->readMemory(0x0050, 0x0001) & 0x80, slow ? 0x80 : 0);  // the same byte
    EXPECT_EQ(machine->timer().inputClockHz(), slow ? 1'996'800.0 : 2'457'600.0);
  }
}

TEST_F(TimerFixture, TheTimerInterruptStartsMaskedAndRunsOnlyWhileUnmasked) {
  start(false);
  EXPECT_EQ(machine->in(pc98::PortPicMask)&1, 1);
  EXPECT_EQ(machine->getVector(pc98::timerInterrupt), &pc98::systemTimerHandler);
  install(countingHandler);
  program(12288);  // 200 a second
  pollUntil(pc98::milliseconds(50));
  EXPECT_EQ(handlerCalls, 0);
  setMasked(false);
  pollUntil(pc98::milliseconds(100));
  EXPECT_EQ(handlerCalls, 10);
  // The first comes at the next rise of the counter: nothing was kept
  // while masked.
  EXPECT_EQ(device.writes.front(), pc98::milliseconds(55));
  setMasked(true);
  pollUntil(pc98::milliseconds(200));
  EXPECT_EQ(handlerCalls, 10);
}

TEST_F(TimerFixture, RateIsInputClockOverDivisorForTheTempoTable) {
  struct Case {
    int tempo;
    uint16_t fastDivisor;  // 2.4576 MHz
    uint16_t slowDivisor;  // 1.9968 MHz
  } cases[] = {{60, 24576, 19968},
               {96, 15360, 12480},
               {120, 12288, 9984},
               {150, 9830, 7987},
               {208, 7089, 5760}};
  for (const Case& c : cases) {
    for (bool slow : {false, true}) {
      start(slow);
      const uint16_t divisor = slow ? c.slowDivisor : c.fastDivisor;
      const int64_t clock = slow ? 1'996'800 : 2'457'600;
      install(countingHandler);
      program(divisor);
      setMasked(false);
      pollUntil(pc98::milliseconds(10'000));
      // Rise k comes k * divisor clocks after the load, at time 0.
      EXPECT_EQ(handlerCalls, 10 * clock / divisor) << "tempo " << c.tempo << " slow " << slow;
      ASSERT_GE(device.writes.size(), 3u);
      for (size_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(device.writes[k - 1], Time(k) * divisor * pc98::nanosecondsPerSecond / clock)
            << "tempo " << c.tempo << " slow " << slow << " interrupt " << k;
      }
      EXPECT_EQ(machine->timer().counterDivisor(0), divisor);
    }
  }
}

TEST_F(TimerFixture, RequestsWaitWhileInterruptsAreOffOneAtMost) {
  start(false);
  install(countingHandler);
  program(12288);  // every 5 ms
  setMasked(false);
  pollUntil(pc98::milliseconds(12));
  EXPECT_EQ(handlerCalls, 2);
  machine->disableInterrupts();
  pollUntil(pc98::milliseconds(32));  // rises at 15, 20, 25 and 30 ms
  EXPECT_EQ(handlerCalls, 2);
  machine->enableInterrupts();  // one of them was kept
  EXPECT_EQ(handlerCalls, 3);
  EXPECT_EQ(device.writes.back(), pc98::milliseconds(32));
  pollUntil(pc98::milliseconds(36));
  EXPECT_EQ(handlerCalls, 4);
  EXPECT_EQ(device.writes.back(), pc98::milliseconds(35));
}

TEST_F(TimerFixture, AHandlerThatRunsLongDelaysTheNextAndLosesTheRest) {
  struct Case {
    int waitMicroseconds;      // the first call waits on the device this long
    std::vector<int> timesMs;  // when the first four calls begin
  } cases[] = {
      {0, {5, 10, 15, 20}},
      {7000, {5, 12, 15, 20}},   // the rise at 10 waited
      {12000, {5, 17, 20, 25}},  // 10 waited, 15 was lost
  };
  for (const Case& c : cases) {
    start(false);
    busyOnCall = {c.waitMicroseconds};
    install(countingHandler);
    program(12288);
    setMasked(false);
    pollUntil(pc98::milliseconds(26));
    ASSERT_GE(device.writes.size(), 4u) << c.waitMicroseconds;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(device.writes[i], pc98::milliseconds(c.timesMs[i])) << c.waitMicroseconds;
    }
  }
}

TEST_F(TimerFixture, NoEndOfInterruptNoFurtherInterrupts) {
  start(false);
  install(handlerWithoutEndOfInterrupt);
  program(12288);
  setMasked(false);
  pollUntil(pc98::milliseconds(100));
  EXPECT_EQ(handlerCalls, 1);
  machine->out(pc98::PortPicCommand, pc98::picEndOfInterrupt);  // the kept request comes in
  EXPECT_EQ(handlerCalls, 2);
}

TEST_F(TimerFixture, ReprogrammingRestartsTheCount) {
  start(false);
  install(countingHandler);
  program(12288);
  setMasked(false);
  pollUntil(pc98::milliseconds(7));
  program(24576);  // 100 a second from 7 ms on
  pollUntil(pc98::milliseconds(40));
  EXPECT_EQ(device.writes, (std::vector<Time>{pc98::milliseconds(5), pc98::milliseconds(17),
                                              pc98::milliseconds(27), pc98::milliseconds(37)}));
}

TEST_F(TimerFixture, RealClockRunsTheHandlerAtItsDueTimesAndHonoursCli) {
  start(false, true);
  install(countingHandler);
  program(12288);
  const Time loaded = machine->timer().counters[0].loadedAt;
  setMasked(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  machine->disableInterrupts();
  const Time off = machine->now();
  const int before = handlerCalls;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(handlerCalls, before);  // nothing runs while interrupts are off
  machine->enableInterrupts();
  EXPECT_EQ(handlerCalls, before + 1);  // the request that waited
  setMasked(true);
  // Every rise before the CLI was served, however late the thread woke,
  // each with its exact due time.
  EXPECT_NEAR(before, (off - loaded) / 5'000'000, 1);
  for (int k = 1; k <= before; ++k) {
    EXPECT_EQ(device.writes[size_t(k - 1)], loaded + Time(k) * 5'000'000) << k;
  }
}

}  // namespace
