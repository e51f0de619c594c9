// The main loop's keys through the editor's own input, under the headless
// runner: each key against the clicks it stands for (the same MIDI log, the
// same screen), the pages they turn to, the song file Ctrl+S writes, and
// the keys inside a question, the file list and a typed name, where they
// do what any other key does there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/testing/recording_machine.hpp"
#include "testing/headless.hpp"
#include "testing/png_reader.hpp"
#include "testing/scenario.hpp"

namespace {

using pc98::TemporaryFolder;

// A song file of quarter notes, one a step, climbing and falling over
// positions 8..20.
std::string quarterNotes(int steps, int tempo = 208) {
  char line[80];
  std::snprintf(line, sizeof line, "%4d%4d%4d\r\n", tempo, 0, 0);
  std::string song = line;
  for (int j = 0; j < steps; ++j) {
    const int position = 8 + (j % 24 < 12 ? j % 12 : 12 - j % 12);
    std::snprintf(line, sizeof line, "%5x%3x", 5, position);
    song += line;
    for (int k = 1; k < 8; ++k) song += "    0  0";
    song += "\r\n";
  }
  return song;
}

// A run of a script (with its #expect checks) in a folder holding A.SDT.
class KeysInTheEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The save list offers the new-name entry first, then A.SDT.
    folder_.write("A.SDT", quarterNotes(130));
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
  }
  // The checks that failed, or the exit status when it was not 0.
  std::vector<std::string> run(const std::string& script, host::HostOptions options = {}) {
    folder_.write("script.txt", script);
    options.dataDir = TAVRI_SOURCE_DIR "/data";
    return apptest::runScenario(folder_.file("script.txt"), options);
  }
  // The MIDI log of a run on the MPU-401.
  std::string midiOf(const std::string& script) {
    host::HostOptions options;
    options.mpu = {host::MidiSinkChoice::Log, ""};
    options.fm = false;
    options.midiLog = folder_.file("midi.log");
    std::remove(options.midiLog.c_str());
    EXPECT_EQ(run(script, options), std::vector<std::string>{}) << script;
    return folder_.read("midi.log");
  }
  TemporaryFolder folder_;
};

const std::string loadA =
    "click 490 8\nwait 100\nclick 130 184\nwait 100\nclick 300 300\nwait 200\n";

// Space and Shift+Space play as the left and the right button on Play do,
// and Space answers the start prompt as the left button does: at the same
// moments the MIDI log is the same, byte for byte and moment for moment.
TEST_F(KeysInTheEditor, SpaceAndShiftSpacePlayAsTheButtonsOnPlay) {
  struct Case {
    const char* what;
    std::string clicks, keys;
  } cases[] = {
      // The keys come when the clicks' presses do, with the pointer where
      // the clicks put it. The left button on Play plays at once, the
      // right one once it is let up.
      {"from the start", "click 440 8\nwait 500\nclick 300 300\n",
       "move 440 8\nkey SPACE\nwait 600\nmove 300 300\nkey SPACE\nwait 100\n"},
      {"a click at the prompt", "click 440 8\nwait 500\nclick 300 300\n",
       "move 440 8\nkey SPACE\nwait 600\nclick 300 300\n"},
      {"from the step right-clicked",
       "click 156 96 right\nwait 100\nclick 440 8 right\nwait 500\nclick 300 300\n",
       "click 156 96 right\nwait 100\nmove 440 8\nwait 50\nkey SHIFT+SPACE\nwait 550\n"
       "move 300 300\nkey SHIFT+SPACE\nwait 100\n"},
  };
  for (const Case& c : cases) {
    const std::string start = loadA + "move 300 300\nwait 100\n";
    const std::string end = "wait 3000\nkey ESC\nwait 200\n";  // the ESC stops the play
    midiOf(start + c.clicks + end);
    const auto byClicks = apptest::readMidiLog(folder_.file("midi.log"));
    midiOf(start + c.keys + end);
    const auto byKeys = apptest::readMidiLog(folder_.file("midi.log"));
    ASSERT_EQ(byKeys.size(), byClicks.size()) << c.what;
    EXPECT_GT(byClicks.size(), 20u) << c.what;
    for (size_t i = 0; i < byKeys.size(); ++i) {
      EXPECT_EQ(byKeys[i].bytes, byClicks[i].bytes) << c.what << " " << i;
      // An input is seen by the first poll at or after its moment: a key
      // by the key poll of a pass, a press by its mouse read, which may
      // come a poll step (1 ms) later. The groups go out when the prompt
      // was answered, on the dot.
      EXPECT_LE(std::abs(byKeys[i].us - byClicks[i].us), 1000) << c.what << " " << i;
      if (byKeys[i].bytes.size() == 3 && byKeys[i].bytes[2] == 79) {
        EXPECT_EQ(byKeys[i].us, byClicks[i].us) << c.what << " " << i;
      }
    }
  }
}

// Any other key at the start prompt is left where it is, as it always
// was: the play the click then starts stops as soon as the button is up.
TEST_F(KeysInTheEditor, AnotherKeyAtThePromptStopsThePlayItStarts) {
  const std::string script = loadA +
                             "key SPACE\nwait 600\nkey 0x78\nwait 100\n"
                             "#expect text 13 30 \"    左ﾎﾞﾀﾝ/開始    \"\n"
                             "click 300 300\nwait 300\n"
                             "#expect text 13 30 \"                   \"\n";
  midiOf(script);
  std::vector<int> sent;
  for (const apptest::MidiLogLine& l : apptest::readMidiLog(folder_.file("midi.log")))
    sent.insert(sent.end(), l.bytes.begin(), l.bytes.end());
  // The reset, the program change, the groups of the 50 ms the button was
  // down (a quarter note lasts 283 ms at tempo 208: the first note-on),
  // the 128 note-offs.
  ASSERT_EQ(sent.size(), 11u + 2u + 3u + 3u * 128u);
  EXPECT_EQ(sent[13], 0x90);
  EXPECT_EQ(sent[15], 79);
  EXPECT_EQ(sent[16], 0x90);
  EXPECT_EQ(sent[18], 0);
}

TEST_F(KeysInTheEditor, PageKeysTurnThePagesAsTheButtonsDo) {
  EXPECT_EQ(run(loadA + "key PAGEUP\nwait 100\n#expect page 0\n#expect text 1 77 \"< 1>\"\n"
                        "key PAGEDOWN\nwait 100\n#expect page 1\n#expect text 1 77 \"< 2>\"\n"
                        "screenshot bykey.png nopointer\n"
                        "key PAGEDOWN\nkey PAGEDOWN\nwait 100\n#expect page 3\n"
                        "key END\nwait 100\n#expect page 2\n#expect text 1 77 \"< 3>\"\n"
                        "key ROLLDOWN\nwait 100\n#expect page 1\n"
                        "key HOME\nwait 100\n#expect page 0\n#expect text 1 77 \"< 1>\"\n"
                        "key END\nwait 100\n#expect page 2\n"
                        "key HOMECLR\nwait 100\n#expect page 0\n"
                        "click 630 390\nwait 100\n#expect page 1\n"
                        "screenshot byclick.png nopointer\n"),
            std::vector<std::string>{});
  EXPECT_EQ(hosttest::readPng(folder_.file("bykey.png")).rgb,
            hosttest::readPng(folder_.file("byclick.png")).rgb);
  // The last page that holds a step of an empty song is the first.
  EXPECT_EQ(run("wait 100\nkey PAGEDOWN\nwait 100\nkey END\nwait 100\n#expect page 0\n"),
            std::vector<std::string>{});
}

// Ctrl+S writes the bytes the save command writes, over the song's file,
// and says so on the prompt row until the next click or key.
TEST_F(KeysInTheEditor, CtrlSSavesOverTheSongsFileAsTheSaveCommandDoes) {
  const std::string edit =
      loadA + "click 108 103\nwait 100\nclick 540 380\nclick 132 67\nwait 100\n";
  ASSERT_EQ(run(edit + "click 520 8\nwait 100\nclick 260 184\nwait 100\nclick 300 300\nwait 200\n"),
            std::vector<std::string>{});
  const std::string saved = folder_.read("A.SDT");
  folder_.write("A.SDT", quarterNotes(130));
  EXPECT_EQ(run(edit + "key CTRL+S\nwait 100\n#expect text 13 27 \"A.SDTを保存しました\"\n"
                       "#expect text 12 7 \"  \"\n"
                       "move 300 40\nwait 100\n#expect text 13 27 \"A.SDTを保存しました\"\n"
                       "key PAGEDOWN\nwait 100\n#expect text 13 27 \"                  \"\n"
                       "key CTRL+S\nwait 100\nclick 300 300 right\nwait 100\n"
                       "#expect text 13 27 \"                  \"\n"),
            std::vector<std::string>{});
  EXPECT_EQ(folder_.read("A.SDT"), saved);
  EXPECT_NE(saved, quarterNotes(130));
}

TEST_F(KeysInTheEditor, CtrlSOfASongWithoutAFileOpensTheSaveList) {
  EXPECT_EQ(run("wait 100\nclick 108 103\nwait 100\nkey CTRL+S\nwait 200\n"
                "#expect text 12 7 \"保存\"\n"
                "click 130 184\nwait 100\ntype B\nkey RETURN\nwait 100\nclick 300 300\nwait 200\n"
                "key CTRL+S\nwait 100\n#expect text 13 27 \"B.SDTを保存しました\"\n"),
            std::vector<std::string>{});
  EXPECT_EQ(folder_.read("B.SDT").substr(0, 14), " 120   0   0\r\n");
}

// A song file that cannot be written over is told as the save command
// tells it, and stays as it was.
TEST_F(KeysInTheEditor, CtrlSThatCannotWriteSaysSo) {
  ASSERT_EQ(chmod(folder_.file("A.SDT").c_str(), 0444), 0);
  EXPECT_EQ(run(loadA + "click 108 103\nwait 100\nkey CTRL+S\nwait 200\n"
                        "#expect text 13 27 \"ﾌｧｲﾙを保存できません\"\n"
                        "click 300 300\nwait 100\n#expect text 13 27 \"   \"\n"),
            std::vector<std::string>{});
  EXPECT_EQ(folder_.read("A.SDT"), quarterNotes(130));
}

TEST_F(KeysInTheEditor, CtrlOLoadsAndCtrlNAsksForANewSong) {
  EXPECT_EQ(run("wait 100\nkey CTRL+O\nwait 200\n#expect text 12 7 \"読込\"\n"
                "click 130 184\nwait 100\nclick 300 300\nwait 200\n#expect songLength 130\n"
                "key CTRL+N\nwait 200\n#expect text 13 33 \"消去 (右/中止)\"\n"
                "click 300 300 right\nwait 200\n#expect songLength 130\n"
                "key CTRL+N\nwait 200\nclick 300 300\nwait 200\n#expect songLength 0\n"),
            std::vector<std::string>{});
}

// In the file list, a question and a typed name the keys are what they
// always were there, and none of them acts once the operation is over.
TEST_F(KeysInTheEditor, KeysInsideTheListAQuestionOrANameDoNothingOfTheirOwn) {
  const std::string midi =
      midiOf(loadA +
             "click 490 8\nwait 100\nkey PAGEDOWN SPACE CTRL+S END\nwait 100\nkey ESC\nwait 100\n"
             "#expect page 0\n#expect text 13 27 \"   \"\n"
             "click 560 8\nwait 100\nkey PAGEDOWN SPACE CTRL+O\nwait 100\nclick 400 8 right\n"
             "wait 200\n#expect page 0\n#expect text 12 7 \"    \"\n"
             "click 520 8\nwait 100\nclick 130 184\nwait 100\ntype C\nkey PAGEDOWN CTRL+S\n"
             "type D\nkey RETURN\nwait 100\n#expect text 12 27 \"保存       CD.SDT (右/中止)\"\n"
             "click 300 300\nwait 200\n#expect page 0\n");
  EXPECT_EQ(midi, "");
  EXPECT_EQ(folder_.read("CD.SDT").size(), quarterNotes(130).size());
  // Shift+Space in a name is the space it always typed: a name DOS refuses.
  EXPECT_EQ(run("wait 100\nclick 108 103\nwait 100\nclick 520 8\nwait 100\nclick 130 184\n"
                "wait 100\ntype E\nkey SHIFT+SPACE\ntype F\nkey RETURN\nwait 200\n"
                "#expect text 13 27 \"ﾌｧｲﾙ名が正しくありません\"\nclick 300 300\nwait 100\n"),
            std::vector<std::string>{});
}

}  // namespace
