// A play that follows (--follow=on) under the headless runner: the page
// turned to and the step marked as the play reaches them, where both stand
// after the play, and the MIDI and FM logs of the longest song the same
// as without following, byte for byte and moment for moment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/testing/recording_machine.hpp"
#include "testing/headless.hpp"
#include "testing/scenario.hpp"

namespace {

using pc98::TemporaryFolder;

std::string songLine(const std::vector<std::pair<int, int>>& slots) {
  std::string line;
  char field[16];
  for (size_t k = 0; k < 8; ++k) {
    const auto [code, place] = k < slots.size() ? slots[k] : std::pair<int, int>{0, 0};
    std::snprintf(field, sizeof field, "%5x%3x", code, place);
    line += field;
  }
  return line + "\r\n";
}

std::string header(int tempo) {
  char line[16];
  std::snprintf(line, sizeof line, "%4d%4d%4d\r\n", tempo, 0, 0);
  return line;
}

// Quarter notes, one a step, at tempo 208: 98 timer interrupts of
// 2.8845 ms a step, 282.7 ms.
std::string quarterNotes(int steps) {
  std::string song = header(208);
  for (int j = 0; j < steps; ++j) song += songLine({{5, 8 + j % 12}});
  return song;
}

// All 1,920 steps: two-note chords of sixteenths, each followed by a bar
// line, over every position of the staff; 1,920 groups, 3,841 events.
std::string longestSong() {
  std::string song = header(208);
  for (int j = 0; j < 1920; j += 2) {
    const int position = j / 2 % 26;
    song += songLine({{9, position}, {9, position + 2}});
    song += songLine({{22, 22}});
  }
  return song;
}

class PlayThatFollows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(folder_.path().c_str()), 0); }
  // Runs the script with A.SDT loaded; the checks that failed.
  std::vector<std::string> run(const std::string& script, host::HostOptions options) {
    folder_.write("script.txt", loadA + script);
    options.dataDir = TAVRI_SOURCE_DIR "/data";
    return apptest::runScenario(folder_.file("script.txt"), options);
  }
  static host::HostOptions following(bool on) {
    host::HostOptions options;
    options.follow = on ? 1 : 0;
    return options;
  }
  const std::string loadA =
      "click 490 8\nwait 100\nclick 130 184\nwait 100\nclick 300 300\n"
      "wait 200\nmove 400 8\nwait 100\n";  // the pointer off the staff
  TemporaryFolder folder_;
};

TEST_F(PlayThatFollows, ThePageTurnsAndTheStepIsMarkedAsThePlayGoes) {
  folder_.write("A.SDT", quarterNotes(60));
  // Space answers the prompt at 1000 ms; the first group goes out on the
  // next interrupt, step k about 282.7 k ms later.
  const std::string script =
      "key SPACE\nwait 500\nkey SPACE\n"
      "wait 1000\n#expect page 0\n#expect cursorPageStep 3\n"
      "wait 11500\n#expect page 0\n#expect cursorPageStep 44\n#expect cursorColumn 20\n"
      "wait 2000\n#expect page 1\n#expect cursorPageStep 3\n#expect text 1 77 \"< 2>\"\n"
      "screenshot page2.png\n"
      // The song ends: the page of its last step stays, and the cursor
      // on the step until the pointer comes over the staff again.
      "wait 3000\n#expect text 13 30 \"                   \"\n"
      "#expect page 1\n#expect cursorPageStep 11\n"
      "move 60 300\nwait 100\n#expect cursorPageStep 24\n#expect page 1\n";
  EXPECT_EQ(run(script, following(true)), std::vector<std::string>{});
  // Without following the screen stays as the play found it.
  EXPECT_EQ(run("key SPACE\nwait 500\nkey SPACE\nwait 14500\n#expect page 0\n"
                "#expect cursorPageStep 34\nwait 3000\n#expect page 0\n",
                following(false)),
            std::vector<std::string>{});
}

// Stopped by a click, the play leaves its page on view; the next play
// from the start turns back to page 1, one from a chosen step to its page.
TEST_F(PlayThatFollows, AStoppedPlayLeavesItsPageAndTheNextTurnsToItsOwn) {
  folder_.write("A.SDT", quarterNotes(150));
  const std::string script =
      "key SPACE\nwait 500\nkey SPACE\nwait 15100\nkey ESC\nwait 100\n"
      "#expect page 1\n#expect cursorPageStep 5\n"
      "key SPACE\nwait 500\nkey SPACE\nwait 100\n#expect page 0\n#expect cursorPageStep 0\n"
      "click 400 8\nwait 100\n#expect text 13 30 \"                   \"\n"
      "key END\nwait 100\n#expect page 3\nkey PAGEUP\nwait 100\nclick 156 96 right\n"
      "wait 100\n#expect playStartStep 100\nmove 400 8\n"
      "key HOME\nwait 100\n#expect page 0\n"
      "key SHIFT+SPACE\nwait 500\nkey SPACE\nwait 100\n#expect page 2\n#expect cursorPageStep 4\n";
  EXPECT_EQ(run(script, following(true)), std::vector<std::string>{});
}

// Following only draws between the playing loop's polls: the longest song
// puts out the same MIDI bytes and YM2203 writes at the same moments with
// it and without it.
TEST_F(PlayThatFollows, TheLogsOfTheLongestSongAreTheSameFollowingOrNot) {
  folder_.write("A.SDT", longestSong());
  // 960 steps of 25 interrupts and 960 of 1 interrupt: about 72 s.
  const std::string script = "key SPACE\nwait 500\nkey SPACE\nwait 75000\n";
  struct Device {
    const char* letter;
    bool mpu;
  } devices[] = {{"m", true}, {"f", false}};
  for (const Device& d : devices) {
    std::string logs[2];
    for (int on = 0; on <= 1; ++on) {
      host::HostOptions options = following(on);
      options.programArguments = {"tavri", d.letter};
      if (d.mpu) {
        options.mpu = {host::MidiSinkChoice::Log, ""};
        options.midiLog = folder_.file("log");
      } else {
        options.fmLog = folder_.file("log");
      }
      const std::string end =
          on ? "#expect page 39\n#expect cursorPageStep 46\n" : "#expect page 0\n";
      EXPECT_EQ(run(script + "#expect text 13 30 \"                   \"\n" + end, options),
                std::vector<std::string>{})
          << d.letter << " follow " << on;
      logs[on] = folder_.read("log");
    }
    EXPECT_GT(logs[0].size(), 20000u) << d.letter;
    EXPECT_TRUE(logs[0] == logs[1]) << d.letter << ": the logs differ";
  }
}

}  // namespace
