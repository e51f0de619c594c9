#include "playback/scheduler.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"

namespace {

using Calls = std::vector<std::string>;

// A timer whose mask register keeps what was written to it, and MIDI
// devices that are always ready.
class Scheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    machine_.onIn = [this](uint16_t port) -> uint8_t {
      switch (port) {
        case PortInterruptMask:
          return mask_;
        case PortSystemClock:
          return systemPort_;
        case 0xE0D2:
          return 0x00;  // MPU-401 writable
        case 0x32:
          return 0x05;  // i8251 TxRDY
        default:
          return 0xFF;
      }
    };
    scheduler.timerCount = 0;
    scheduler.groupIndex = 0;
    scheduler.interruptsPerCount = 1;
    scheduler.interruptsPassed = 0;
    deviceState.outputDevice = DeviceMpu401;
    playBuffers.groupCount = 0;
    playBuffers.playbuf = nullptr;
  }
  void TearDown() override {
    playBuffers.playbuf = nullptr;
    playBuffers.groupCount = 0;
  }

  // The port writes since the last look, with the mask register following
  // what is written to it.
  Calls takeWrites() {
    Calls out;
    for (const auto& c : machine_.calls) {
      if (c.rfind("out 02 ", 0) == 0) mask_ = uint8_t(std::stoi(c.substr(7), nullptr, 16));
      if (c.rfind("in ", 0) != 0) out.push_back(c);
    }
    machine_.clearCalls();
    return out;
  }

  // playbuf of one-event groups of the given delays; group g carries note g.
  void makeGroups(const std::vector<int>& delays) {
    records_.assign(delays.size() + 1, PlayGroup{});
    for (size_t g = 1; g <= delays.size(); ++g) {
      std::memset(records_[g].bytes, 0xFF, sizeof records_[g].bytes);
      records_[g].bytes[0] = 0x90;
      records_[g].bytes[1] = uint8_t(g);
      records_[g].bytes[2] = 79;
      setGroupDelay(records_[g], uint16_t(delays[g - 1]));
    }
    playBuffers.playbuf = records_.data();
    playBuffers.groupCount = uint16_t(delays.size());
  }

  // Runs n interrupts; the number (from 1) of the interrupt at which each
  // note-on went out, by group.
  std::vector<int> interruptsOfSends(int n) {
    std::vector<int> at;
    for (int i = 1; i <= n; ++i) {
      tickHandler();
      const Calls w = takeWrites();
      EXPECT_EQ(w.front(), "out 00 20") << "end of interrupt first";
      for (const auto& c : w) {
        if (c == "out e0d0 90" || c == "out 30 90") at.push_back(i);
      }
    }
    return at;
  }

  pc98::RecordingMachine machine_;
  uint8_t mask_ = 0x01;
  uint8_t systemPort_ = 0x00;
  std::vector<PlayGroup> records_;
};

TEST_F(Scheduler, GroupOfDelayDGoesOutDPlusOneInterruptsAfterTheOneBefore) {
  makeGroups({0, 3, 0, 5});
  EXPECT_EQ(interruptsOfSends(30), (std::vector<int>{1, 5, 6, 12}));
  EXPECT_EQ(scheduler.groupIndex, 4);  // and stays there
}

TEST_F(Scheduler, TwoQuartersAtTempo120Take98InterruptsToTheSecondNoteOn) {
  makeGroups({0, 92, 4, 92});
  EXPECT_EQ(interruptsOfSends(200), (std::vector<int>{1, 94, 99, 192}));
}

TEST_F(Scheduler, NothingToPlaySendsNothing) {
  for (int i = 0; i < 10; ++i) tickHandler();
  EXPECT_EQ(takeWrites(), Calls(10, "out 00 20"));
  EXPECT_EQ(scheduler.groupIndex, 0);
}

TEST_F(Scheduler, GroupBytesGoToTheChosenDevice) {
  makeGroups({0, 0});
  records_[2].bytes[3] = 64;
  records_[2].bytes[4] = 0;
  deviceState.outputDevice = DeviceRs232c;
  tickHandler();
  tickHandler();
  EXPECT_EQ(takeWrites(), (Calls{"out 00 20", "out 30 90", "out 30 01", "out 30 4f", "out 00 20",
                                 "out 30 90", "out 30 02", "out 30 4f", "out 30 40", "out 30 00"}));
  // A device the handler does not know sends nothing, but the group counts.
  makeGroups({0});
  scheduler.groupIndex = 0;
  scheduler.timerCount = 0;
  deviceState.outputDevice = 7;
  tickHandler();
  EXPECT_EQ(takeWrites(), Calls{"out 00 20"});
  EXPECT_EQ(scheduler.groupIndex, 1);
}

// The divisor and the interrupts counted as one, on both clocks: where
// K x 120 / tempo does not fit the counter, half of K x 120 / tempo and
// every second interrupt.
TEST(TickDivisor, TempoTableOnBothClocks) {
  struct Case {
    int tempo;
    int32_t fast;
    int fastPer;
    int32_t slow;
    int slowPer;
  };
  const Case cases[] = {
      {60, 24576, 1, 19968, 1},
      {96, 15360, 1, 12480, 1},
      {120, 12288, 1, 9984, 1},
      {150, 9830, 1, 7987, 1},
      {208, 7089, 1, 5760, 1},
      {23, 64111, 1, 52090, 1},
      {22, 33512, 2, 54458, 1},
      {19, 38804, 2, 63056, 1},
      {18, 40960, 2, 33280, 2},
      {16, 46080, 2, 37440, 2},
      // A tempo only a song file can carry is played within 16..208.
      {0, 46080, 2, 37440, 2},
      {-40, 46080, 2, 37440, 2},
      {1000, 7089, 1, 5760, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tickDivisor(c.tempo, false), c.fast) << c.tempo;
    EXPECT_EQ(tickInterruptsPerCount(c.tempo, false), c.fastPer) << c.tempo;
    EXPECT_EQ(tickDivisor(c.tempo, true), c.slow) << c.tempo;
    EXPECT_EQ(tickInterruptsPerCount(c.tempo, true), c.slowPer) << c.tempo;
  }
  // Every tempo of the control's range keeps its own speed: the interrupts
  // counted come within one input clock of K x 120 / tempo.
  for (int tempo = 16; tempo <= 208; ++tempo) {
    for (bool slow : {false, true}) {
      const int32_t k = slow ? tickRateSlowClock : tickRateFastClock;
      const int32_t counted = tickDivisor(tempo, slow) * tickInterruptsPerCount(tempo, slow);
      EXPECT_LE(tickDivisor(tempo, slow), timerDivisorMaximum) << tempo;
      EXPECT_NEAR(counted, k * 120 / tempo, 1) << tempo << (slow ? " slow" : " fast");
      // Where the divisor fits, the counter is programmed as it always was.
      if (k * 120 / tempo <= timerDivisorMaximum) {
        EXPECT_EQ(tickDivisor(tempo, slow), k * 120 / tempo) << tempo;
        EXPECT_EQ(tickInterruptsPerCount(tempo, slow), 1) << tempo;
      }
    }
  }
}

// Counting every second interrupt stretches the counting rule and nothing
// else: group 1 still goes on the first interrupt.
TEST_F(Scheduler, SlowestTemposCountEverySecondInterrupt) {
  playSettings.tempo = 16;
  programTickRate();
  EXPECT_EQ(takeWrites(), (Calls{"out 77 36", "out 71 00", "out 71 b4"}));  // 46080
  makeGroups({0, 3, 0, 5});
  EXPECT_EQ(interruptsOfSends(40), (std::vector<int>{1, 9, 11, 23}));
  // Programmed again for a tempo that fits, every interrupt counts.
  playSettings.tempo = 120;
  programTickRate();
  takeWrites();
  makeGroups({0, 3});
  scheduler.groupIndex = 0;
  scheduler.timerCount = 0;
  EXPECT_EQ(interruptsOfSends(10), (std::vector<int>{1, 5}));
}

TEST_F(Scheduler, RateIsProgrammedOnlyWhileTheTimerIsMasked) {
  playSettings.tempo = 208;
  mask_ = 0x01;
  programTickRate();
  EXPECT_EQ(takeWrites(), (Calls{"out 77 36", "out 71 b1", "out 71 1b"}));  // 7089
  systemPort_ = 0x20;                                                       // 1.9968 MHz
  programTickRate();
  EXPECT_EQ(takeWrites(), (Calls{"out 77 36", "out 71 80", "out 71 16"}));  // 5760
  mask_ = 0xFE;
  programTickRate();
  EXPECT_EQ(takeWrites(), Calls{});
}

TEST_F(Scheduler, VectorAndMaskChangeWithInterruptsOff) {
  auto previous = +[] {};
  machine_.vectors[timerVector] = previous;
  installTickHandler();
  EXPECT_EQ(machine_.vectors[timerVector], &tickHandler);
  EXPECT_EQ(scheduler.savedTimerVector, previous);
  EXPECT_EQ(takeWrites(), (Calls{"cli", "vector 08", "sti"}));

  mask_ = 0xB9;
  unmaskTimerInterrupt();
  EXPECT_EQ(takeWrites(), (Calls{"cli", "out 02 b8", "sti"}));
  EXPECT_EQ(timerInterruptMasked(), 0);
  maskTimerInterrupt();
  EXPECT_EQ(takeWrites(), (Calls{"cli", "out 02 b9", "sti"}));
  EXPECT_EQ(timerInterruptMasked(), 1);

  removeTickHandler();
  EXPECT_EQ(machine_.vectors[timerVector], previous);
  EXPECT_EQ(takeWrites(), (Calls{"cli", "vector 08", "sti"}));
}

}  // namespace
