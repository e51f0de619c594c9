// The Play command on the software PC-9801 in virtual time: every group of
// playbuf reaches the MIDI wire at the timer interrupt its delay gives (d + 1
// interrupts after the group before), on both MIDI devices and both timer
// clocks.
#include <gtest/gtest.h>

#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "machine/machine.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/serial/i8251.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/scheduler.hpp"
#include "playback/testing/play_groups.hpp"

namespace {

using pc98::Time;

struct Wire : pc98::MidiOut {
  std::vector<std::pair<Time, uint8_t>> bytes;
  void midiByte(Time when, uint8_t byte) override { bytes.push_back({when, byte}); }
};

// Presses the left button at `press` and lets it go 50 ms later.
struct ClickHost : pc98::MachineHost {
  Time press = pc98::milliseconds(100);
  int step = 0;
  void poll(pc98::Machine& m, Time now) override {
    if (step == 0 && now >= press) {
      m.pressMouse(pc98::MouseLeft, true);
      step = 1;
    } else if (step == 1 && now >= press + pc98::milliseconds(50)) {
      m.pressMouse(pc98::MouseLeft, false);
      step = 2;
    }
  }
  Time nextDeadline() const override {
    return step == 0 ? press : step == 1 ? press + pc98::milliseconds(50) : INT64_MAX;
  }
};

struct Setup {
  int device;
  bool slowClock;
  int tempo;
};

class PlaybackOnMachine : public ::testing::TestWithParam<Setup> {
 protected:
  void SetUp() override {
    pc98::MachineConfig config;
    config.slowTimerClock = GetParam().slowClock;
    config.mpu401 = GetParam().device == DeviceMpu401;
    config.serialPort = true;
    config.serialMidi = true;
    machine_ = std::make_unique<pc98::Machine>(config);
    machine_->setHost(&host_);
    if (pc98::Mpu401* mpu = machine_->mpu401()) mpu->out = &wire_;
    machine_->serialPort()->out = GetParam().device == DeviceRs232c ? &wire_ : &other_;
    attachMachine(machine_.get());
    resetRunState();
    ASSERT_TRUE(scoreCreate());
    songHeader.tempo = int16_t(GetParam().tempo);
    programOptions.requestedDevice = int16_t(GetParam().device);
  }
  void TearDown() override {
    scoreRelease();
    attachMachine(nullptr);
  }

  std::unique_ptr<pc98::Machine> machine_;
  ClickHost host_;
  Wire wire_;   // the playing device's
  Wire other_;  // the other device's (the serial detection's reset)
};

TEST_P(PlaybackOnMachine, EveryGroupGoesOutAtItsInterrupt) {
  // A chord, a rest, a tie and a triplet: groups of several sizes and delays.
  const uint16_t q = makeSymbolCode(Quarter, 0, 0, 0);
  score.code[0][0] = q, score.place[0][0] = 14;
  score.code[0][1] = q, score.place[0][1] = 10;
  score.code[1][0] = makeSymbolCode(Rest + Eighth - 1, 0, 0, 0);
  score.code[2][0] = makeSymbolCode(Eighth, 0, 0, 1), score.place[2][0] = 12;
  score.code[3][0] = Tie, score.place[3][0] = 12;
  score.code[4][0] = makeSymbolCode(Half, 0, 0, 0), score.place[4][0] = 12;
  ASSERT_TRUE(stepTablesFrom(0, false));

  // Keep what the compilation makes to compare with the wire.
  ASSERT_EQ(playOnDevice(), 0);
  stepTablesRelease();
  const std::vector<PlayGroup> groups = playtest::playGroupsFrom(0);
  ASSERT_FALSE(groups.empty());

  // The detection's reset (serial), the playback's reset and program change.
  size_t at = GetParam().device == DeviceRs232c ? 11 : 0;
  at += 13;
  const pc98::I8253& timer = machine_->timer();
  const Time period = timer.rise(0, 2) - timer.rise(0, 1);
  const int32_t divisor = tickDivisor(GetParam().tempo, GetParam().slowClock);
  const int per = tickInterruptsPerCount(GetParam().tempo, GetParam().slowClock);
  EXPECT_EQ(timer.counterDivisor(0), divisor);
  EXPECT_NEAR(double(period), divisor * 1e9 / timer.inputClockHz(), 1.0);

  ASSERT_GT(wire_.bytes.size(), at);
  const size_t firstGroup = at;
  int64_t rise = timer.riseAfter(0, wire_.bytes[at].first - 1);
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) rise += (groupDelay(groups[g]) + 1) * per;
    const int n = findByte(groups[g].bytes, groupEnd);
    ASSERT_LE(at + size_t(n), wire_.bytes.size());
    EXPECT_EQ(wire_.bytes[at].first, timer.rise(0, rise)) << "group " << g + 1;
    for (int b = 0; b < n; ++b, ++at) EXPECT_EQ(wire_.bytes[at].second, groups[g].bytes[b]);
  }
  // The playback started after the click, and the note-offs follow.
  EXPECT_GE(wire_.bytes[firstGroup].first, host_.press);
  EXPECT_EQ(wire_.bytes.size() - at, 384u);
}

INSTANTIATE_TEST_SUITE_P(
    DevicesClocksTempos, PlaybackOnMachine,
    ::testing::Values(Setup{DeviceMpu401, false, 120}, Setup{DeviceMpu401, true, 120},
                      Setup{DeviceMpu401, false, 208}, Setup{DeviceRs232c, false, 120},
                      Setup{DeviceRs232c, true, 208}, Setup{DeviceMpu401, true, 16},
                      Setup{DeviceMpu401, false, 16}, Setup{DeviceRs232c, false, 22}));

}  // namespace

namespace {

// Plays a bar of four quarter notes at `tempo` on the MPU-401 and gives the
// virtual time from the first note-on to the last note-off.
Time quarterBarSpan(int tempo, bool slowClock) {
  pc98::MachineConfig config;
  config.slowTimerClock = slowClock;
  config.mpu401 = true;
  config.serialPort = true;
  pc98::Machine machine(config);
  ClickHost host;
  Wire wire, other;
  machine.mpu401()->out = &wire;
  machine.serialPort()->out = &other;
  machine.setHost(&host);
  attachMachine(&machine);
  resetRunState();
  EXPECT_TRUE(scoreCreate());
  songHeader.tempo = int16_t(tempo);
  programOptions.requestedDevice = DeviceMpu401;
  for (int s = 0; s < 4; ++s) {
    score.code[s][0] = makeSymbolCode(Quarter, 0, 0, 0);
    score.place[s][0] = uint8_t(14 - s);
  }
  EXPECT_TRUE(stepTablesFrom(0, false));
  EXPECT_EQ(playOnDevice(), 0);
  stepTablesRelease();
  scoreRelease();
  attachMachine(nullptr);
  // The playback's reset and program change (13 bytes) come first, the
  // note-offs of every key last.
  Time first = -1, last = -1;
  for (size_t i = 13; i + 1 < wire.bytes.size(); ++i) {
    const uint8_t b = wire.bytes[i].second, v = wire.bytes[i + 1].second;
    if (b >= 60 && b <= 65 && v == 79 && first < 0) first = wire.bytes[i].first;
    if (b >= 60 && b <= 65 && v == 0 && i < wire.bytes.size() - 384) last = wire.bytes[i].first;
  }
  return last - first;
}

// Each tempo of the control's range plays at its own speed, also below 23
// where the counter cannot hold the divisor: the span of a bar is in
// inverse proportion to the tempo.
TEST(SlowTempos, EachPlaysAtItsOwnSpeedInVirtualTime) {
  for (bool slow : {false, true}) {
    const double at23 = double(quarterBarSpan(23, slow));
    ASSERT_GT(at23, 0.0);
    for (int tempo : {16, 18, 20, 22}) {
      const double span = double(quarterBarSpan(tempo, slow));
      EXPECT_NEAR(at23 / span, double(tempo) / 23.0, 2e-4) << tempo << (slow ? " slow" : " fast");
    }
  }
}

}  // namespace
