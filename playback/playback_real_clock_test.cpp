// Playback with the real clock: the timer thread runs the tick handler,
// sending the groups and moving groupIndex on, while the program's thread
// polls the mouse, the keyboard and groupIndex. The groups go out in order
// at the moments their delays give (d + 1 interrupts after the group
// before), and the timer is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "machine/machine.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/testing/recording_machine.hpp"
#include "machine/ym2203/ym2203.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/playcommand.hpp"
#include "playback/playing.hpp"
#include "playback/scheduler.hpp"
#include "playback/testing/play_groups.hpp"
#include "playback/testing/player_host.hpp"
#include "score/song.hpp"

namespace {

using pc98::Time;
using playtest::ms;

TEST(RealClockPlayback, GroupsGoOutByTheRuleAndTheTimerIsGivenBack) {
  pc98::TemporaryFolder folder;
  std::ifstream voices(std::string(TAVRI_SOURCE_DIR) + "/data/FM.TDT", std::ios::binary);
  folder.write("FM.TDT", std::string(std::istreambuf_iterator<char>(voices), {}));
  pc98::MachineConfig config;
  config.realTime = true;
  config.dos.folder = folder.path();
  config.mpu401 = true;
  config.fmBoard = true;
  pc98::Machine machine(config);
  playtest::Player player;
  machine.setHost(&player);
  playtest::Wire wire;
  machine.mpu401()->out = &wire;
  std::vector<Time> fmWrites;  // written on the timer thread, read after the playback
  machine.fmChip()->setWriteHook([&](Time when, uint8_t, int value) {
    if (value >= 0) fmWrites.push_back(when);
  });
  attachMachine(&machine);
  resetRunState();
  ASSERT_TRUE(scoreCreate());
  songHeader.tempo = 208;
  for (int s = 0; s < 8; ++s) {  // half a second of sixteenths and chords
    for (int i = 0; i <= s % 3; ++i) {
      score.code[s][i] = makeSymbolCode(Sixteenth, 0, 0, 0);
      score.place[s][i] = uint8_t(10 + s + 2 * i);
    }
  }

  // The MPU-401, played to its end.
  programOptions.requestedDevice = 1;
  deviceState.deviceChosen = false;
  playSong();
  EXPECT_EQ(scheduler.groupIndex.load(), playBuffers.groupCount);
  EXPECT_EQ(machine.in(0x02) & 1, 1);
  EXPECT_EQ(machine.getVector(pc98::timerInterrupt), &pc98::systemTimerHandler);
  const std::vector<PlayGroup> groups = playtest::playGroupsFrom(0);
  ASSERT_FALSE(groups.empty());
  // Every byte of every group in order. A group goes at its rise, or a
  // little later when the timer thread came to the rise late (the machine
  // never shows a device time running back), so the last group lies where
  // the delays put it from the first, give or take such lateness at either.
  const pc98::I8253& timer = machine.timer();
  const Time period = timer.rise(0, 2) - timer.rise(0, 1);
  size_t at = 13;
  Time first = 0, last = 0, ideal = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const int n = findByte(groups[g].bytes, groupEnd);
    ASSERT_LE(at + size_t(n), wire.bytes.size());
    for (int b = 0; b < n; ++b) EXPECT_EQ(wire.bytes[at + size_t(b)].second, groups[g].bytes[b]);
    if (g == 0) first = wire.bytes[at].first;
    if (g > 0) ideal += (groupDelay(groups[g]) + 1) * period;
    EXPECT_GE(wire.bytes[at].first, last) << "group " << g + 1;
    last = wire.bytes[at].first;
    at += size_t(n);
  }
  EXPECT_GE(last - first, ideal - 100 * ms);
  EXPECT_LE(last - first, ideal + 100 * ms);
  EXPECT_EQ(wire.bytes.size() - at, 3u * 128);
  const size_t firstPlay = wire.bytes.size();

  // The YM2203, stopped by a key a moment in.
  programOptions.requestedDevice = 3;
  deviceState.deviceChosen = false;
  player.stopAfter = 100 * ms;
  player.stopByKey = true;
  playSong();
  EXPECT_GT(scheduler.groupIndex.load(), 0);
  EXPECT_LT(scheduler.groupIndex.load(), playBuffers.groupCount);
  EXPECT_FALSE(machine.dosKeyPending());
  EXPECT_EQ(machine.in(0x02) & 1, 1);
  EXPECT_EQ(machine.getVector(pc98::timerInterrupt), &pc98::systemTimerHandler);
  EXPECT_FALSE(fmWrites.empty());

  // Followed: the steps are handed to the editor's hook on the program's
  // thread while the timer thread sends.
  static std::vector<int16_t> shown;
  shown.clear();
  playing.showStep = [](int16_t step) { shown.push_back(step); };
  programOptions.requestedDevice = 1;
  deviceState.deviceChosen = false;
  player.stopAfter = -1;
  player.stopByKey = false;
  const size_t sentBefore = wire.bytes.size();
  playSong();
  playing.showStep = nullptr;
  EXPECT_EQ(scheduler.groupIndex.load(), playBuffers.groupCount);
  EXPECT_EQ(wire.bytes.size() - sentBefore, firstPlay);  // as many bytes as the first play
  // Each step shown at most once, in order, from the first to the last; a
  // step is passed over only when the program's thread was kept from its
  // polls longer than the step lasts (75 ms).
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 0);
  EXPECT_EQ(shown.back(), 7);
  EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(),
                                 [](int16_t a, int16_t b) { return b <= a; }) == shown.end());
  scoreRelease();
  attachMachine(nullptr);
}

}  // namespace
