// Undo and redo through the editor's own input: a song written by clicks,
// every kind of change taken back one by one to the empty song and made
// again, the files saved at either end and the copies of the song the
// editor hands its machine at every change compared with the way there;
// loads and erases taken back; the keys where they must do nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "machine/machine.hpp"
#include "machine/testing/recording_machine.hpp"
#include "testing/headless.hpp"
#include "testing/png_reader.hpp"

namespace {

using pc98::TemporaryFolder;

const std::string emptySong = " 120   0   0\r\n";

// A screenshot's staff area and header strip: the two grand-staff rows
// with their symbols and the column cursor, and the text above them.
std::vector<uint8_t> staffAndHeader(const std::string& png) {
  const std::vector<uint8_t> rgb = hosttest::readPng(png).rgb;
  std::vector<uint8_t> area;
  if (rgb.size() != 640u * 400u * 3u) return area;
  for (int y = 0; y <= 367; ++y) {
    const auto row = rgb.begin() + 3 * (y * 640 + 24);
    area.insert(area.end(), row, row + 3 * 600);
  }
  return area;
}

std::string repeated(const std::string& lines, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += lines;
  return out;
}

// The save command through the new-name entry (place 0 of its list).
std::string saveAs(const std::string& name) {
  return "click 520 8\nwait 100\nclick 140 184\nwait 100\ntype " + name +
         "\nkey RETURN\nwait 100\nclick 300 300\nwait 100\n";
}

class UndoByClicks : public ::testing::Test {
 protected:
  int run(const std::string& script) {
    host::HostOptions options = apptest::headlessRun(folder_, script);
    options.fm = fm_;
    const host::MachinePlacement placement(folder_.path());
    const host::Program editor = [this](pc98::MachineInterface& m, int argc, char** argv) {
      static_cast<pc98::Machine&>(m).setSongKeeper(
          [this](const pc98::SongCopy& copy) { copies_.push_back(copy); });
      attachMachine(&m);
      return tavriMain(argc, argv);
    };
    return host::runHeadless(options, editor, placement);
  }

  // The songs the copies held, one for each run of copies with the same
  // bytes (a save hands over the same song with its new name).
  std::vector<std::string> songs() const {
    std::vector<std::string> out;
    for (const pc98::SongCopy& c : copies_) {
      if (out.empty() || out.back() != c.bytes) out.push_back(c.bytes);
    }
    return out;
  }

  TemporaryFolder folder_;
  bool fm_ = false;  // the sound board, for a playback
  std::vector<pc98::SongCopy> copies_;
};

// Twenty changes of every kind a click makes, on two pages: notes, their
// variants and their removal, a sharp, a chord of eighths, a bar line, a
// key signature, the three spinners in both directions, and the edit
// tool's three actions (a symbol erased, a bar line's step emptied, a
// step inserted, a step deleted).
const char* const writeSong =
    "click 60 87\n"  // 1: a quarter in step 0
    "click 60 87\n"  // 2: its variant 1
    "click 84 95\n"  // 3: a quarter in step 1
    "click 84 95\n"  // 4, 5: variants 1 and 2
    "click 84 95\n"
    "click 84 95\n"    // 6: removed
    "click 599 375\n"  // the sharp button
    "click 108 79\n"   // 7: a sharp quarter in step 2
    "click 599 375\n"
    "click 176 380\n"  // the eighth
    "click 132 103\n"  // 8, 9: a chord in step 3
    "click 132 91\n"
    "click 540 380\n"  // the bar line
    "click 156 100\n"  // 10: in step 4
    "click 10 380\n"   // the key-signature cell, then key 1
    "click 10 380\n"
    "click 180 100\n"  // 11: in step 5
    // A spinner's click waits out the repeat pause before the next click.
    "click 8 3\nwait 300\n"     // 12: tempo 121
    "click 70 3\nwait 300\n"    // 13: channel 2
    "click 135 3\nwait 300\n"   // 14: voice 2
    "click 135 12\nwait 300\n"  // 15: voice 1
    "click 10 190\n"            // the edit tool, erasing
    "click 60 87\n"             // 16: the quarter of step 0 erased
    "click 156 60\n"            // 17: the bar line's step emptied
    "click 10 190\n"            // inserting steps
    "click 108 100\n"           // 18: a step before step 2
    "click 10 190\n"            // deleting steps
    "click 84 100\n"            // 19: step 1 deleted
    "click 10 190\n"
    "click 120 380\n"  // the quarter again
    "click 630 390\nwait 100\n"
    "click 60 87\n"  // 20: a quarter in step 48, on page 2
    "click 630 375\nwait 100\n";
constexpr int writtenChanges = 20;

TEST_F(UndoByClicks, EveryChangeTakenBackToTheEmptySongAndMadeAgain) {
  const std::string undoAll = repeated("key 0x1A\nwait 30\n", writtenChanges + 2);
  const std::string redoAll = repeated("key 0x19\nwait 30\n", writtenChanges + 2);
  const std::string look = "move 60 300\nwait 100\n";
  const std::string script =
      "wait 100\n" + look + "screenshot " + folder_.file("start.png") + " nopointer\n" + writeSong +
      saveAs("A") + look + "screenshot " + folder_.file("written.png") + " nopointer\n" + undoAll +
      look + "screenshot " + folder_.file("undone.png") + " nopointer\n" + saveAs("E") + redoAll +
      // The last change made again shows its page, page 2.
      "click 630 375\nwait 100\n" + look + "screenshot " + folder_.file("redone.png") +
      " nopointer\n" + saveAs("B");
  ASSERT_EQ(run(script), 0);

  const std::string written = folder_.read("A.SDT");
  EXPECT_EQ(written.substr(0, 14), " 121   1   0\r\n");
  EXPECT_EQ(written.size(), 14u + 49u * 66u);  // up to step 48
  EXPECT_EQ(folder_.read("E.SDT"), emptySong);
  EXPECT_EQ(folder_.read("B.SDT"), written);

  // The way there, back step by step to the empty song, and there again.
  const std::vector<std::string> s = songs();
  ASSERT_EQ(s.size(), 3u * writtenChanges);
  const int n = writtenChanges;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(s[size_t(2 * n - 1 - i)], i == 0 ? emptySong : s[size_t(i - 1)])
        << "undo to change " << i;
    EXPECT_EQ(s[size_t(2 * n + i)], s[size_t(i)]) << "redo of change " << i + 1;
  }
  EXPECT_EQ(s[size_t(n - 1)], written);

  // What undo and redo drew: the staff and the header as they were.
  const auto start = staffAndHeader(folder_.file("start.png"));
  ASSERT_FALSE(start.empty());
  EXPECT_TRUE(staffAndHeader(folder_.file("undone.png")) == start);
  EXPECT_TRUE(staffAndHeader(folder_.file("redone.png")) ==
              staffAndHeader(folder_.file("written.png")));
  EXPECT_FALSE(staffAndHeader(folder_.file("written.png")) == start);
}

TEST_F(UndoByClicks, ASpinnerPressIsOneChangeHoweverLongItRepeats) {
  // Held for a second: the tempo climbs 121, 122, ... as the repeat goes.
  ASSERT_EQ(run("wait 100\nmove 8 3\ndown left\nwait 1000\nup left\nwait 100\n"
                "key 0x1A\nwait 100\nkey 0x19\nwait 100\n"),
            0);
  const std::vector<std::string> s = songs();
  ASSERT_GE(s.size(), 4u);
  const int climbed = std::stoi(s[s.size() - 3].substr(0, 4));
  EXPECT_GT(climbed, 122);
  EXPECT_EQ(s[s.size() - 2], emptySong) << "one undo takes the whole press back";
  EXPECT_EQ(s.back(), s[s.size() - 3]);
}

TEST_F(UndoByClicks, LoadAndEraseAreTakenBackWithTheSongsName) {
  const std::string tune =
      "  96   9  41\r\n"
      "    5  e    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  folder_.write("TUNE.SDT", tune);
  const std::string look = "move 60 300\nwait 100\n";
  auto shot = [&](const char* name) {
    return look + "screenshot " + folder_.file(name) + " nopointer\ntext " + folder_.file(name) +
           ".txt\n";
  };
  const std::string script =
      "wait 100\nclick 84 95\n" + shot("mine.png") +
      // Load TUNE (place 0 of the load list), confirmed.
      "click 490 8\nwait 100\nclick 140 184\nwait 100\nclick 300 300\nwait 100\n" +
      shot("loaded.png") + "key 0x1A\nwait 100\n" + shot("unloaded.png") + "key 0x19\nwait 100\n" +
      shot("reloaded.png") +
      // Erase, confirmed; taken back; made again.
      "click 560 8\nwait 100\nclick 300 300\nwait 100\n" + shot("erased.png") +
      "key 0x1A\nwait 100\n" + shot("unerased.png") + "key 0x19\nwait 100\n" + shot("reerased.png");
  ASSERT_EQ(run(script), 0);

  const std::string mine = emptySong.substr(0, 14) +
                           "    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
                           "    5  c    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  struct Step {
    std::string bytes, name;
    bool unsaved;
  };
  const std::vector<Step> expected = {
      {mine, "", true},        // the note
      {tune, "TUNE", false},   // loaded
      {mine, "", true},        // the load taken back: the note and no name
      {tune, "TUNE", false},   // loaded again, as loaded
      {emptySong, "", false},  // erased: a new song has nothing to lose
      {tune, "TUNE", false},   // the erase taken back
      {emptySong, "", false},
  };
  ASSERT_EQ(copies_.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(copies_[i].bytes, expected[i].bytes) << i;
    EXPECT_EQ(copies_[i].name, expected[i].name) << i;
    EXPECT_EQ(copies_[i].unsaved, expected[i].unsaved) << i;
  }

  const std::string header = "loaded.png.txt";
  EXPECT_NE(folder_.read(header).find("TUNE"), std::string::npos);
  EXPECT_EQ(folder_.read("unloaded.png.txt").find("TUNE"), std::string::npos);
  EXPECT_NE(folder_.read("unloaded.png.txt").find(" 120"), std::string::npos);
  EXPECT_NE(folder_.read("unerased.png.txt").find("TUNE"), std::string::npos);
  EXPECT_TRUE(staffAndHeader(folder_.file("unloaded.png")) ==
              staffAndHeader(folder_.file("mine.png")));
  EXPECT_TRUE(staffAndHeader(folder_.file("reloaded.png")) ==
              staffAndHeader(folder_.file("loaded.png")));
  EXPECT_TRUE(staffAndHeader(folder_.file("unerased.png")) ==
              staffAndHeader(folder_.file("loaded.png")));
  EXPECT_TRUE(staffAndHeader(folder_.file("reerased.png")) ==
              staffAndHeader(folder_.file("erased.png")));
}

// The key-signature cell (bottom left) of a screenshot.
std::vector<uint8_t> keySignatureCell(const std::string& png) {
  const std::vector<uint8_t> rgb = hosttest::readPng(png).rgb;
  std::vector<uint8_t> cell;
  if (rgb.size() != 640u * 400u * 3u) return cell;
  for (int y = 360; y < 400; ++y) {
    const auto row = rgb.begin() + 3 * (y * 640);
    cell.insert(cell.end(), row, row + 3 * 24);
  }
  return cell;
}

TEST_F(UndoByClicks, ALoadOrAnEraseTakenBackShowsTheKeyAsTheLoadShowsIt) {
  // A song in G major: one sharp in step 0, a quarter in step 1.
  folder_.write("GMAJOR.SDT",
                " 120   0   0\r\n"
                "   1f  1    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
                "    5  c    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n");
  const std::string look = "move 60 300\nwait 100\n";
  auto shot = [&](const char* name) {
    return look + "screenshot " + folder_.file(name) + " nopointer\n";
  };
  const std::string load =
      "click 490 8\nwait 100\nclick 140 184\nwait 100\nclick 300 300\nwait 100\n";
  const std::string erase = "click 560 8\nwait 100\nclick 300 300\nwait 100\n";
  const std::string undo = "key 0x1A\nwait 100\n", redo = "key 0x19\nwait 100\n";
  ASSERT_EQ(run("wait 100\n" + shot("start.png") + load + shot("loaded.png") + undo +
                shot("unloaded.png") + redo + shot("reloaded.png") + erase + undo +
                shot("unerased.png") + redo + shot("reerased.png")),
            0);
  const auto none = keySignatureCell(folder_.file("start.png"));
  const auto sharp = keySignatureCell(folder_.file("loaded.png"));
  ASSERT_FALSE(none.empty());
  ASSERT_FALSE(none == sharp);
  const struct {
    const char* shot;
    const std::vector<uint8_t>& cell;
  } cases[] = {
      {"unloaded.png", none},
      {"reloaded.png", sharp},
      {"unerased.png", sharp},
      {"reerased.png", none},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(keySignatureCell(folder_.file(c.shot)) == c.cell) << c.shot;
  }
}

TEST_F(UndoByClicks, TheKeysDoNothingInsideAPromptWhilePlayingOrInATypedName) {
  struct Case {
    const char* what;
    std::string script;  // after a quarter in step 1
    const char* saved;   // a file the case saves, or nullptr
  };
  const Case cases[] = {
      {"the erase question, refused",
       "click 560 8\nwait 100\nkey 0x1A\nwait 100\nkey 0x1A 0x19\nwait 100\nclick 300 300 right\n"
       "wait 200\n",
       nullptr},
      {"the load list, cancelled",
       "click 490 8\nwait 100\nkey 0x1A\nwait 100\nclick 300 300 right\nwait 200\n", nullptr},
      {"the load question, refused",
       "click 490 8\nwait 100\nclick 140 184\nwait 100\nkey 0x1A\nwait 100\nclick 300 300 right\n"
       "wait 200\n",
       nullptr},
      {"the new name",
       "click 520 8\nwait 100\nclick 140 184\nwait 100\ntype X\nkey 0x1A\ntype Y\nkey 0x19\n"
       "key RETURN\nwait 100\nclick 300 300\nwait 200\n",
       "XY.SDT"},
      {"the playback, stopped by the key",
       "click 440 8\nwait 200\nclick 320 300\nwait 300\nkey 0x1A\nwait 500\n", nullptr},
      {"the playback's start click awaited",
       "click 440 8\nwait 200\nkey 0x1A\nwait 100\nclick 320 300\nwait 500\n", nullptr},
  };
  fm_ = true;
  for (const Case& c : cases) {
    copies_.clear();
    folder_.write("OLD.SDT", emptySong);
    ASSERT_EQ(run("wait 100\nclick 84 95\nwait 100\n" + c.script), 0) << c.what;
    const std::vector<std::string> s = songs();
    ASSERT_EQ(s.size(), 1u) << c.what << ": the note stays, nothing taken back";
    if (c.saved) {
      EXPECT_EQ(folder_.read(c.saved), s[0]) << c.what;
    }
  }
}

TEST_F(UndoByClicks, AtLeastTheLast256ChangesCanBeTakenBack) {
  // A quarter placed, its two variants, removed: four changes a round.
  const int rounds = 80;
  const std::string script = "wait 100\n" +
                             repeated(
                                 "click 84 95\nclick 84 95\nclick 84 95\nclick 84 95\n"
                                 "click 108 95\n",
                                 rounds) +
                             repeated("key 0x1A\nwait 20\n", 5 * rounds + 1);
  ASSERT_EQ(run(script), 0);
  const std::vector<std::string> s = songs();
  ASSERT_EQ(s.size(), 2u * 5 * rounds);
  EXPECT_EQ(s.back(), emptySong);
  for (int i = 0; i < 5 * rounds - 1; ++i) {
    ASSERT_EQ(s[size_t(10 * rounds - 2 - i)], s[size_t(i)]) << i;
  }
}

}  // namespace
