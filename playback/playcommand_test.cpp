/*
 * Runs playSong on a simulated machine and checks the console text, the MPU-401 bytes and the
 * heap. Clicks, typed input and failing allocations are scripted before the call, since playSong
 * waits for input. Heap blocks are compared with the count taken in SetUp, so a leak shows as a
 * difference.
 */
#include "playback/playcommand.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/main.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/testing/playback_fixture.hpp"
#include "playback/testing/playback_rig.hpp"

namespace {

class PlayCommand : public playtest::OnPlaybackRig {
 protected:
  void SetUp() override {
    OnPlaybackRig::SetUp();
    machine_.present = {true, false, false};
    machine_.buttons = playtest::clickThenUp();
    blocks_ = machine_.heap.blocks();
  }
  void put(int step, int kind, int position) {
    score.code[step][0] = uint16_t(kind);
    score.place[step][0] = uint8_t(position);
  }

  size_t blocks_ = 0;
};

TEST_F(PlayCommand, EmptyScoreHasNoNoteData) {
  machine_.buttons = {{false, false}, {true, false}};
  playSong();
  EXPECT_EQ(machine_.consoleOutput, "\x1b[13;31H音符ﾃﾞｰﾀがありません\x1b[13;77H\x1b[1K");
  EXPECT_EQ(machine_.heap.blocks(), blocks_);
  EXPECT_TRUE(machine_.mpuBytes.empty());  // no device was even probed
}

TEST_F(PlayCommand, StepTablesShortOfMemory) {
  put(0, Quarter, 14);
  // Each of the first three allocations fails in turn, so tables already built must be freed too.
  for (int nth = 1; nth <= 3; ++nth) {
    machine_.consoleOutput.clear();
    machine_.typedLines = {""};
    machine_.heap.failAllocation(nth);
    playSong();
    EXPECT_EQ(machine_.consoleOutput, "\x1b[13;27Hﾒﾓﾘ不足 [ﾘﾀｰﾝ] \x1b[13;77H\x1b[1K") << nth;
    EXPECT_EQ(machine_.heap.blocks(), blocks_) << nth;
  }
}

TEST_F(PlayCommand, ProgressTitleAndPlayback) {
  put(0, Quarter, 14);
  put(1, Quarter, 12);
  put(2, Quarter, 10);
  editorState.playStartStep = 1;
  std::strcpy(resources.songName, "WALTZ");
  playSong();
  const std::string& out = machine_.consoleOutput;
  // The output must begin with this text. Progress starts at 1 because step 0 is skipped, and %8s
  // pads WALTZ with three spaces, making six with the three in the format.
  EXPECT_EQ(out.rfind("\x1b[13;31HMAKE STEP =    1\x1b[13;31HMAKE STEP =    2"
                      "\x1b[1;31H【      WALTZ   】\x1b[13;30H",
                      0),
            0u)
      << out;
  // Played from step 1: the first note-on is E4.
  EXPECT_EQ(machine_.mpuBytes[13].byte, 0x90);
  // Position 12, put at step 1, sounds as note 64.
  EXPECT_EQ(machine_.mpuBytes[14].byte, 64);
  EXPECT_EQ(machine_.heap.blocks(), blocks_);  // step tables and play buffers released
}

TEST_F(PlayCommand, TitleWithoutASongName) {
  put(0, Quarter, 14);
  playSong();
  EXPECT_NE(machine_.consoleOutput.find("\x1b[1;31H【  ＴＡＶＲＩ  】"), std::string::npos);
}

TEST_F(PlayCommand, StartPastTheEndPlaysNothing) {
  put(0, Quarter, 14);
  // The Score has a note, so the empty check passes, but nothing stands from step 5 on.
  editorState.playStartStep = 5;
  playSong();
  EXPECT_EQ(playBuffers.groupCount, 0);
  EXPECT_EQ(machine_.consoleOutput.find("MAKE STEP"), std::string::npos);
}

}  // namespace
