/*
 * Checks how groups of notes are spread over the three YM2203 channels, and how a whole FM
 * playback drives the chip. Groups are written straight into playBuffers, so no score or
 * compilation is involved. The assignment tests call fmAssignChannels on tables owned by the
 * fixture and read the rows back as note numbers. The playback tests call runFmPlayback, which
 * obtains and releases its own tables, and look at register writes, console text and heap blocks.
 */
#include "playback/fmplayback.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "drivers/testing/fm_writes.hpp"
#include "drivers/ym2203.hpp"
#include "playback/compile.hpp"
#include "playback/scheduler.hpp"
#include "playback/testing/playback_rig.hpp"

namespace {

// A group's events as (note, velocity) pairs.
using Group = std::vector<std::pair<int, int>>;

// Fixture that owns the group records and the two tables, and lends them to the global state
// through plain pointers.
class FmPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    machine_.present.fm = true;
    scheduler.timerCount = 0;
    scheduler.groupIndex = 0;
  }
  void TearDown() override {
    // The records belong to records_, so the global pointer is dropped before the vector is
    // destroyed.
    playBuffers.playbuf = nullptr;
    playBuffers.groupCount = 0;
  }

  void setGroups(const std::vector<Group>& groups) {
    // One record more than there are groups: record 0 is not played, and groups[0] becomes group
    // 1.
    records_.assign(groups.size() + 1, PlayGroup{});
    for (size_t g = 0; g < groups.size(); ++g) {
      PlayGroup& r = records_[g + 1];
      // Filling with 0xFF first ends a group of any length up to 14 events. Four events use bytes
      // 0 to 8, so findByte gives 9.
      std::fill(std::begin(r.bytes), std::end(r.bytes), groupEnd);
      r.bytes[0] = noteOnStatus;
      for (size_t e = 0; e < groups[g].size(); ++e) {
        r.bytes[1 + 2 * e] = uint8_t(groups[g][e].first);
        r.bytes[2 + 2 * e] = uint8_t(groups[g][e].second);
      }
      setGroupDelay(r, 0);
    }
    playBuffers.playbuf = records_.data();
    playBuffers.groupCount = uint16_t(groups.size());
  }

  // The channel assignment alone, on tables of its own.
  void assign() {
    // The zeros matter: fillRow skips a free channel and relies on its entries being 0 already.
    table1_.assign(size_t(playBuffers.groupCount) + 1, {});
    table2_.assign(size_t(playBuffers.groupCount) + 1, {});
    fmPlayback.fmBlockRows = reinterpret_cast<uint16_t(*)[4]>(table1_.data());
    fmPlayback.fmFnumRows = reinterpret_cast<uint16_t(*)[4]>(table2_.data());
    fmAssignChannels();
  }
  // Row i as the notes it plays: 0 for a silent channel, the note number
  // found from the block value and F-number, + 1000 for the re-key flag.
  std::vector<int> row(int i) const {
    std::vector<int> notes;
    for (int c = 0; c < 4; ++c) {
      const uint16_t block = table1_[size_t(i)][size_t(c)], fnum = table2_[size_t(i)][size_t(c)];
      if (block == 0 && fnum == 0) {
        notes.push_back(0);
        continue;
      }
      int note = -1;
      // Inverts the note tables by search over notes 24 to 97, with the re-key flag masked off. A
      // pair that fits no note gives -1.
      for (int n = 24; n < 98; ++n) {
        if (fmNoteBlock(n) == (block & 0x7F) && fmNoteFnum(n) == fnum) note = n;
      }
      notes.push_back(note + ((block & 0x80) ? 1000 : 0));
    }
    return notes;
  }

  // The FM register writes, "RR=VV".
  std::vector<std::string> registerWrites() const {
    return drivertest::fmRegisterWrites(machine_, false);
  }

  playtest::PlaybackMachine machine_;
  std::vector<PlayGroup> records_;
  std::vector<std::array<uint16_t, 4>> table1_, table2_;
};

using Row = std::vector<int>;

// placeNotes returns once it has placed three notes in a group, so 72 is dropped and takes over
// none of the other three.
TEST_F(FmPlayback, FourNoteChordDropsTheFourth) {
  setGroups({{{60, 79}, {64, 79}, {67, 79}, {72, 79}}});
  assign();
  EXPECT_EQ(row(0), (Row{0, 0, 0, 0}));
  EXPECT_EQ(row(1), (Row{60, 64, 67, 0}));
}

// At group 6, channel 0 has start 5 and channel 1 start 3, while channel 2 has just taken 67 with
// start 6. Only channel 1 is earlier than channel 0, so 71 replaces the 62 held there.
TEST_F(FmPlayback, TakeoverPicksAChannelStartedBeforeChannel0) {
  setGroups({
      {{48, 79}},            // 1
      {{48, 0}},             // 2
      {{60, 79}, {62, 79}},  // 3: channels 0 and 1 start
      {{60, 0}},             // 4
      {{64, 79}},            // 5: channel 0 starts again
      {{67, 79}, {71, 79}},  // 6: 67 takes channel 2, 71 takes over channel 1
  });
  assign();
  EXPECT_EQ(row(5), (Row{64, 62, 0, 0}));
  EXPECT_EQ(row(6), (Row{64, 71, 67, 0}));
}

// Note-offs are handled before note-ons within a group, so 60 frees channel 0 and takes it again.
// The pitch equals that of row 1, which sets the flag. In row 3 the note is merely held, so the
// flag is gone.
TEST_F(FmPlayback, RekeyOnTheSameChannelAndNotOnTheNextRow) {
  setGroups({{{60, 79}}, {{60, 0}, {60, 79}}, {{64, 79}}});
  assign();
  EXPECT_EQ(row(1), (Row{60, 0, 0, 0}));
  EXPECT_EQ(row(2), (Row{1060, 0, 0, 0}));
  EXPECT_EQ(row(3), (Row{60, 64, 0, 0}));
}

// The comparison looks at the row directly before, here the silent row 2, and not at the last
// pitch the channel played.
TEST_F(FmPlayback, ChannelFreeInTheRowBeforeIsNeverFlagged) {
  setGroups({{{60, 79}}, {{60, 0}}, {{60, 79}}});
  assign();
  EXPECT_EQ(row(2), (Row{0, 0, 0, 0}));
  EXPECT_EQ(row(3), (Row{60, 0, 0, 0}));
}

// 0 also marks a channel without a note, so a note-off for it must match nothing. That 62 goes to
// channel 1 shows channel 0 still held by 60.
TEST_F(FmPlayback, NoteOffsForNoteZeroFreeNothing) {
  setGroups({{{60, 79}}, {{0, 0}, {0, 0}}, {{62, 79}}});
  assign();
  EXPECT_EQ(row(2), (Row{60, 0, 0, 0}));
  EXPECT_EQ(row(3), (Row{60, 62, 0, 0}));
}

// The block number sits above the low three bits: 7 * 8 = 56. The semitone from 96 to 97 shows in
// the F-number alone.
TEST_F(FmPlayback, TopNotesUseBlock7) {
  setGroups({{{96, 79}, {97, 79}}});
  assign();
  EXPECT_EQ(table1_[1][0], 56);
  EXPECT_EQ(table2_[1][0], 618);
  EXPECT_EQ(table1_[1][1], 56);
  EXPECT_EQ(table2_[1][1], 655);
}

// Follows a note from silence to silence. Block 4 gives 4 * 8 = 0x20 and F-number 1040 is 0x410,
// so its high part makes a4=24 and its low byte a0=10. Then 28=f0 keys channel 0 on.
TEST_F(FmPlayback, PlaysEveryGroupBetweenTheSilences) {
  setGroups({{{69, 79}}, {{69, 0}}});
  machine_.buttons = playtest::clickThenUp();
  const size_t blocks = machine_.heap.blocks();
  runFmPlayback();
  const std::vector<std::string> w = registerWrites();
  const std::vector<std::string> silence = {"28=00", "28=01", "28=02"};
  ASSERT_GE(w.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + 3), silence);
  EXPECT_EQ(std::vector<std::string>(w.end() - 3, w.end()), silence);
  // Group 1 keys channel 0 on at A (block 4, F-number 1040), group 2 off.
  const std::vector<std::string> group1 = {"28=00", "a4=24", "a0=10", "28=f0", "28=01", "28=02"};
  EXPECT_EQ(std::vector<std::string>(w.begin() + 3, w.begin() + 9), group1);
  EXPECT_EQ(std::vector<std::string>(w.begin() + 9, w.begin() + 12), silence);
  EXPECT_EQ(scheduler.groupIndex.load(), 2);
  EXPECT_EQ(fmPlayback.fmBlockRows, nullptr);
  EXPECT_EQ(fmPlayback.fmFnumRows, nullptr);
  // Both tables must have been given back.
  EXPECT_EQ(machine_.heap.blocks(), blocks);
  EXPECT_EQ(machine_.mask & 1, 1);
  const std::string& out = machine_.consoleOutput;
  // The positions of the three texts prove their order: start prompt, stop prompt, blank.
  const size_t start = out.find("\x1b[13;30H    左ﾎﾞﾀﾝ/開始    ");
  const size_t stop = out.find("\x1b[13;30H    左ﾎﾞﾀﾝ/停止    ");
  const size_t erase = out.find("\x1b[13;30H                  ");
  EXPECT_NE(start, std::string::npos);
  EXPECT_LT(start, stop);
  EXPECT_LT(stop, erase);
  EXPECT_NE(erase, std::string::npos);
}

// With no groups the tables have only the silent row 0 and the assignment loop does not run, yet
// both prompts are shown.
TEST_F(FmPlayback, NoGroupsEndsAtTheStartClick) {
  setGroups({});
  machine_.buttons = playtest::clickThenUp();
  runFmPlayback();
  EXPECT_NE(machine_.consoleOutput.find("左ﾎﾞﾀﾝ/停止"), std::string::npos);
  EXPECT_EQ(registerWrites().size(), 6u);  // silence before and after
  EXPECT_EQ(fmPlayback.fmBlockRows, nullptr);
}

// The key is queued before the start, so the playback has to end before it reaches the third
// group.
TEST_F(FmPlayback, KeyStopsThePlaybackAndIsDiscarded) {
  setGroups({{{60, 79}}, {{60, 0}}, {{62, 79}}});
  machine_.buttons = playtest::clickThenUp();
  machine_.keys = {0x1B};
  runFmPlayback();
  EXPECT_LT(scheduler.groupIndex.load(), playBuffers.groupCount);
  EXPECT_TRUE(machine_.keys.empty());
}

// In the second case the first table has already been obtained, and the unchanged block count
// shows that it is released. No register is written, since both failures return before the first
// silencing of the chip.
TEST_F(FmPlayback, ShortOfMemoryForEitherTable) {
  struct Case {
    int failing;
    const char* message;
  };
  for (const Case c :
       {Case{1, "ﾒﾓﾘ不足(*FMdata1) [ﾘﾀｰﾝ] "}, Case{2, "ﾒﾓﾘ不足(*FMdata2) [ﾘﾀｰﾝ] "}}) {
    setGroups({{{60, 79}}});
    machine_.consoleOutput.clear();
    machine_.clearCalls();
    // The empty line answers the wait for a key after the memory message.
    machine_.typedLines = {""};
    const size_t blocks = machine_.heap.blocks();
    machine_.heap.failAllocation(c.failing);
    runFmPlayback();
    EXPECT_EQ(machine_.consoleOutput,
              std::string("\x1b[13;27H") + c.message + "\x1b[13;77H\x1b[1K");
    EXPECT_TRUE(registerWrites().empty());
    EXPECT_EQ(machine_.heap.blocks(), blocks);
    EXPECT_EQ(fmPlayback.fmBlockRows, nullptr);
  }
}

}  // namespace
