// The history's own rules, on the editor brought up on the software
// PC-9801: what it keeps when its block is full, when a change is larger
// than the block, when memory was short, and the saved state it follows.
#include "app/history.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "app/songfile.hpp"
#include "app/startup.hpp"
#include "app/testing/session.hpp"
#include "base/hardware.hpp"
#include "base/resources.hpp"
#include "input/mouse.hpp"
#include "score/entry.hpp"
#include "score/song.hpp"

namespace {

// The song as a save writes it.
std::string songText() {
  std::string text;
  songFileFormat(
      score.code, score.place, songHeader,
      [](void* out, const char* bytes, int count) {
        static_cast<std::string*>(out)->append(bytes, size_t(count));
        return true;
      },
      &text);
  return text;
}

class History : public ::testing::Test {
 public:
  void SetUp() override {
    resetRunState();
    ASSERT_EQ(startup(), 0);
  }
  void TearDown() override {
    historyRelease();
    shutdown();
  }
  // A quarter (the tool chosen at start) at position p of step s, page 1
  // or wherever s lies.
  void click(int s, int p) {
    historyEnterSymbol(int16_t(s % stepsPerPage), int16_t(p), Quarter, int16_t(s));
  }

  apptest::Session session_;
};

TEST_F(History, AFullBlockGivesUpItsOldestChangesAndTheRestUndoExactly) {
  ASSERT_TRUE(historyCreate());
  // Four changes at each place: a note, its variants 1 and 2, removed.
  std::vector<std::string> states = {songText()};
  const int made = 4000;
  for (int i = 0; i < made; ++i) {
    click((i / 4) % stepsPerPage, 10 + (i / 4 / stepsPerPage) % 8);
    states.push_back(songText());
  }
  const int kept = historyUndoable();
  EXPECT_GT(kept, 1250);
  EXPECT_LT(kept, made) << "the oldest changes went";
  for (int i = 1; i <= kept; ++i) {
    ASSERT_TRUE(historyUndo()) << i;
    ASSERT_EQ(songText(), states[size_t(made - i)]) << i;
  }
  EXPECT_FALSE(historyUndo());
  EXPECT_EQ(historyRedoable(), kept);
}

// The largest change there is: a whole song of 1920 full steps loaded over
// another whose every slot differs.
TEST_F(History, AWholeSongOverAnotherFitsAndIsTakenBack) {
  ASSERT_TRUE(historyCreate());
  for (int s = 0; s < scoreCapacity; ++s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      score.code[s][i] = Quarter;
      score.place[s][i] = uint8_t(i);
    }
  }
  std::strcpy(resources.songName, "OLD");
  const std::string old = songText();
  std::vector<uint16_t> code(scoreCapacity * slotsPerStep, Eighth | 0x8000);
  std::vector<uint8_t> place(scoreCapacity * slotsPerStep, 0xE3);
  const auto* c = reinterpret_cast<const uint16_t(*)[slotsPerStep]>(code.data());
  const auto* p = reinterpret_cast<const uint8_t(*)[slotsPerStep]>(place.data());
  SongHeader header{208, 15, 127};
  const char* longName =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZA";
  historyReplaceSong(c, p, header, resources.songName, longName);
  // What the load then does.
  std::memcpy(score.code, code.data(), code.size() * sizeof code[0]);
  std::memcpy(score.place, place.data(), place.size());
  songHeader = header;
  std::strcpy(resources.songName,
              "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZA");
  const std::string loaded = songText();
  EXPECT_EQ(historyUndoable(), 1);
  EXPECT_LT(historyBytesUsed(), historyStoreBytes);
  EXPECT_GT(historyBytesUsed(), 51'000u);

  ASSERT_TRUE(historyUndo());
  EXPECT_EQ(songText(), old);
  EXPECT_STREQ(resources.songName, "OLD");
  ASSERT_TRUE(historyRedo());
  EXPECT_EQ(songText(), loaded);
  EXPECT_EQ(std::string(resources.songName), std::string(longName, songNameBytes - 1));
}

TEST_F(History, TheSavedStateIsFollowedThroughUndoRedoAndANewBranch) {
  ASSERT_TRUE(historyCreate());
  struct Step {
    const char* what;
    void (*act)(History&);
    bool unsaved;
  };
  const Step steps[] = {
      {"start: the empty song", [](History&) {}, false},
      {"a note", [](History& h) { h.click(0, 10); }, true},
      {"another", [](History& h) { h.click(1, 12); }, true},
      {"saved", [](History&) { historyMarkSaved(); }, false},
      {"taken back", [](History&) { historyUndo(); }, true},
      {"made again: as saved", [](History&) { historyRedo(); }, false},
      {"taken back again", [](History&) { historyUndo(); }, true},
      // The saved song lay in the branch this change drops: it cannot
      // come back, though as many changes have been made as when it was.
      {"a third note instead", [](History& h) { h.click(2, 14); }, true},
      {"undone to the first note", [](History&) { historyUndo(); }, true},
      {"undone to the empty song", [](History&) { historyUndo(); }, false},
  };
  for (const Step& s : steps) {
    s.act(*this);
    EXPECT_EQ(historyUnsaved(), s.unsaved) << s.what;
  }
}

TEST_F(History, WithoutItsBlockNothingIsUndoneButTheSavedStateIsFollowed) {
  session_.machine.heap().failAllocation(1);
  EXPECT_FALSE(historyCreate());
  click(0, 10);
  EXPECT_TRUE(historyUnsaved());
  EXPECT_FALSE(historyUndo());
  EXPECT_EQ(score.code[0][0], Quarter);
  historyMarkSaved();
  EXPECT_FALSE(historyUnsaved());
  click(0, 10);
  EXPECT_TRUE(historyUnsaved());
}

}  // namespace
