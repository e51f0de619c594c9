// Long and hard playback on the software PC-9801 in virtual time: ten
// minutes of the densest song the Play command takes at tempo 208, every
// group at the interrupt its delay gives; an MPU-401 that stops
// taking bytes; a hundred playbacks stopped and started again.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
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
#include "playback/fmplayback.hpp"
#include "playback/playcommand.hpp"
#include "playback/scheduler.hpp"
#include "playback/testing/play_groups.hpp"
#include "playback/testing/player_host.hpp"
#include "score/song.hpp"

namespace {

using pc98::Time;
using playtest::Player;
using playtest::startWord;
using playtest::stopWord;
using playtest::Wire;

constexpr Time ms = pc98::milliseconds(1);

// Stands in front of the machine's MPU-401 on the bus and counts its
// refused status reads.
struct CountedMpu : pc98::PortDevice {
  pc98::Mpu401* board = nullptr;
  int64_t refusedReads = 0;  // status reads that found the board not writable
  uint8_t read(uint16_t port, Time now) override {
    const uint8_t v = board->read(port, now);
    if (port == pc98::PortMpuStatus && (v & pc98::mpuNotWritable)) ++refusedReads;
    return v;
  }
  void write(uint16_t port, uint8_t value, Time now) override { board->write(port, value, now); }
  bool waiting(uint16_t port, Time now) const override { return board->waiting(port, now); }
};

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    pc98::MachineConfig config;
    config.dos.folder = folder_.path();
    config.mpu401 = true;
    config.fmBoard = true;
    machine_ = std::make_unique<pc98::Machine>(config);
    machine_->setHost(&player_);
    mpu_.board = machine_->mpu401();
    mpu_.board->out = &wire_;
    machine_->attachPorts(mpu_, {pc98::PortMpuData, pc98::PortMpuStatus});
    machine_->fmChip()->setWriteHook([this](Time when, uint8_t reg, int value) {
      if (value >= 0) fmWrites_.push_back({when, reg});
    });
    std::ifstream voices(std::string(TAVRI_SOURCE_DIR) + "/data/FM.TDT", std::ios::binary);
    folder_.write("FM.TDT", std::string(std::istreambuf_iterator<char>(voices), {}));
    attachMachine(machine_.get());
    resetRunState();
    ASSERT_TRUE(scoreCreate());
  }
  void TearDown() override {
    scoreRelease();
    attachMachine(nullptr);
  }

  // Plays on the device from now on (1 MPU-401, 3 YM2203).
  void useDevice(int16_t device) {
    programOptions.requestedDevice = device;
    deviceState.deviceChosen = false;
    deviceState.loadedFmVoice = 255;
  }
  // The groups the Play command makes of the Score.
  std::vector<PlayGroup> compiledGroups() {
    std::vector<PlayGroup> groups = playtest::playGroupsFrom(0);
    EXPECT_FALSE(groups.empty());
    return groups;
  }
  bool timerGivenBack() {
    return (machine_->in(0x02) & 1) == 1 &&
           machine_->getVector(pc98::timerInterrupt) == &pc98::systemTimerHandler;
  }

  pc98::TemporaryFolder folder_;
  std::unique_ptr<pc98::Machine> machine_;
  Player player_;
  Wire wire_;
  CountedMpu mpu_;
  std::vector<std::pair<Time, uint8_t>> fmWrites_;
};

// The densest song the Play command compiles: steps of eight-note chords of
// thirty-second notes, as many as the event list holds (6545 of its 6553
// elements, 818 groups of eight events, a group every 2 ticks on average).
void writeDensestSong() {
  constexpr int steps = (6553 - 1) / (2 * slotsPerStep);
  for (int s = 0; s < steps; ++s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      score.code[s][i] = makeSymbolCode(ThirtySecond, (s + i) % 4, 0, 0);
      score.place[s][i] = uint8_t((3 * i + s) % pitchPositions);
    }
  }
  songHeader.tempo = 208;
}

// Ten minutes of the densest song on each output, played again and again:
// each group at the rise of timer counter 0 its delay gives counted from
// the first (delay d: d + 1 interrupts after the group before), the rises
// exactly where the divisor puts them from the counter's load, so nothing
// is missed and nothing drifts however long it plays.
TEST_F(Playback, TenMinutesOfTheDensestSongKeepTheTimerRule) {
  writeDensestSong();
  const std::vector<PlayGroup> groups = compiledGroups();
  ASSERT_EQ(groups.size(), 818u);
  const pc98::I8253& timer = machine_->timer();
  const Time tenMinutes = pc98::milliseconds(600'000);

  for (int16_t device : {int16_t(1), int16_t(3)}) {
    SCOPED_TRACE(device == 1 ? "MPU-401" : "YM2203");
    useDevice(device);
    Time played = 0;
    int plays = 0;
    while (played < tenMinutes) {
      wire_.bytes.clear();
      fmWrites_.clear();
      playSong();
      ++plays;
      ASSERT_EQ(scheduler.groupIndex.load(), groups.size())
          << "play " << plays << " went to its end";
      ASSERT_TRUE(timerGivenBack()) << "play " << plays;
      const pc98::I8253::Counter& c0 = timer.counters[0];
      ASSERT_EQ(c0.count, 7089);  // 12,288 x 120 / 208

      // Where each group went out: its first byte on the MIDI wire, or the
      // first register write of its burst on the chip (bursts are a few
      // hundred microseconds long and at least one interrupt apart).
      std::vector<Time> sent;
      if (device == 1) {
        size_t at = 11 + 2;  // after the reset and the program change
        for (const PlayGroup& g : groups) {
          const int n = findByte(g.bytes, groupEnd);
          ASSERT_LE(at + size_t(n), wire_.bytes.size()) << "play " << plays;
          for (int b = 0; b < n; ++b) ASSERT_EQ(wire_.bytes[at + size_t(b)].second, g.bytes[b]);
          sent.push_back(wire_.bytes[at].first);
          at += size_t(n);
        }
        ASSERT_EQ(wire_.bytes.size() - at, 3u * 128) << "then the note-offs";
      } else {
        // After the start click, before the three key-offs of the end.
        ASSERT_GE(fmWrites_.size(), 3u);
        for (size_t w = 0; w + 3 < fmWrites_.size(); ++w) {
          if (fmWrites_[w].first < player_.startedAt) continue;
          if (sent.empty() || fmWrites_[w].first - fmWrites_[w - 1].first > ms) {
            sent.push_back(fmWrites_[w].first);
          }
        }
        ASSERT_EQ(sent.size(), groups.size()) << "a burst of writes a group, play " << plays;
      }

      // The rule, with the rises counted from the counter's load. MIDI
      // bytes go at the rise; the chip's first write of a group follows the
      // address and the spacing writes of fmWriteRegister.
      const Time allowed = device == 1 ? 0 : 100'000;
      int64_t rise = timer.riseAfter(0, sent[0] - allowed - 1);
      for (size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) rise += groupDelay(groups[g]) + 1;
        const Time due = c0.loadedAt + Time(__int128(rise) * c0.count * pc98::nanosecondsPerSecond /
                                            timer.inputClock);
        const Time late = sent[g] - due;
        ASSERT_GE(late, 0) << "group " << g + 1 << " of play " << plays;
        ASSERT_LE(late, allowed) << "group " << g + 1 << " of play " << plays;
      }
      played += sent.back() - sent.front();
    }
  }
}

// A board that stops taking bytes halfway through a playback: every send
// gives up after exactly its bounds (255 status reads a try, 256 tries for
// the byte that fails, the rest of the run dropped), the playback goes on
// to its end, and the next playback, with the board taking bytes again,
// puts every group on the wire.
TEST_F(Playback, AStalledMpuIsGivenUpOnAndPlaybackGoesOn) {
  for (int s = 0; s < 24; ++s) {
    score.code[s][0] = makeSymbolCode(Eighth, 0, 0, 0);
    score.place[s][0] = uint8_t(s % pitchPositions);
  }
  songHeader.tempo = 208;
  const std::vector<PlayGroup> groups = compiledGroups();
  useDevice(1);
  Time playingSince = -1;
  player_.alsoAt = [&](pc98::Machine& m, Time now) {
    if (playingSince < 0 && m.textLayer().cells[12][40].code == stopWord) playingSince = now;
    if (playingSince >= 0 && now >= playingSince + 1'000 * ms) mpu_.board->stalled = true;
  };
  playSong();
  EXPECT_EQ(scheduler.groupIndex.load(), groups.size()) << "played to its end";
  EXPECT_TRUE(timerGivenBack());

  // Whole groups up to the stall (it begins at a poll, between two
  // interrupts), none after it, nor the note-offs.
  size_t at = 13, sentGroups = 0;
  for (const PlayGroup& g : groups) {
    const size_t n = size_t(findByte(g.bytes, groupEnd));
    if (at + n > wire_.bytes.size()) break;
    for (size_t b = 0; b < n; ++b) ASSERT_EQ(wire_.bytes[at + b].second, g.bytes[b]);
    at += n;
    ++sentGroups;
  }
  EXPECT_EQ(at, wire_.bytes.size());
  EXPECT_GT(sentGroups, 2u);
  EXPECT_LT(sentGroups, groups.size() - 2);
  EXPECT_EQ(mpu_.refusedReads, int64_t(255 * 256) * int64_t(groups.size() - sentGroups + 128))
      << "each failed send (the groups after the stall and the 128 note-offs) gave up at its bound";

  mpu_.board->stalled = false;
  player_.alsoAt = nullptr;
  wire_.bytes.clear();
  playSong();
  size_t total = 13 + 3 * 128;
  for (const PlayGroup& g : groups) total += size_t(findByte(g.bytes, groupEnd));
  EXPECT_EQ(wire_.bytes.size(), total);
}

// A hundred playbacks in a row, each stopped a moment after it started (by
// a click or by a key), on both outputs: each leaves the heap as it was,
// the timer masked and the system's handler back in the vector, and the
// key that stopped it does not wait at the console.
TEST_F(Playback, AHundredStopsAndStartsLeaveNothingBehind) {
  writeDensestSong();
  player_.stopAfter = 40 * ms;
  const size_t blocks = machine_->heap().blocks();
  const size_t used = machine_->heap().used();
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("playback " + std::to_string(i + 1));
    useDevice(i % 2 ? 3 : 1);
    player_.stopByKey = i % 4 >= 2;
    const int startsBefore = player_.starts;
    playSong();
    EXPECT_EQ(player_.starts, startsBefore + 1);
    EXPECT_GT(scheduler.groupIndex.load(), 0);
    EXPECT_LT(scheduler.groupIndex.load(), playBuffers.groupCount) << "stopped before its end";
    EXPECT_TRUE(timerGivenBack());
    EXPECT_FALSE(machine_->dosKeyPending());
    EXPECT_EQ(machine_->heap().blocks(), blocks);
    EXPECT_EQ(machine_->heap().used(), used);
  }
}

}  // namespace
