// The whole way from clicks to sound: notes entered with the mouse, the
// Play button, the start click, and what the devices then put out, in the
// MIDI log and the YM2203 register log, at the times the timer gives.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "testing/headless.hpp"

namespace {

using pc98::TemporaryFolder;

// Two quarter notes by clicks (C4 in column 0, E4 in column 1, with the
// quarter-note tool chosen at start), then Play and the start click.
const char* const playScript =
    "wait 100\n"
    "click 60 103\n"
    "click 84 95\n"
    "click 440 8\n"
    "wait 200\n"
    "click 320 300\n"
    "wait 2000\n";

struct Sent {
  int64_t us;
  std::string device;
  int byte;
};

// The log's bytes one by one.
std::vector<Sent> readMidiLog(const std::string& path) {
  std::vector<Sent> sent;
  for (const apptest::MidiLogLine& l : apptest::readMidiLog(path)) {
    for (int b : l.bytes) sent.push_back({l.us, l.device, b});
  }
  return sent;
}

class PlayByClicks : public ::testing::Test {
 protected:
  int run(const char* letter, host::HostOptions options) {
    const host::HostOptions run = apptest::headlessRun(folder_, playScript, {"tavri", letter});
    options.headless = run.headless;
    options.script = run.script;
    options.dataDir = run.dataDir;
    options.programArguments = run.programArguments;
    return host::runHeadless(options, apptest::editorProgram);
  }
  TemporaryFolder folder_;
};

TEST_F(PlayByClicks, TheMpu401PutsOutResetProgramGroupsAndNoteOffs) {
  host::HostOptions options;
  options.mpu = {host::MidiSinkChoice::Log, ""};
  options.fm = false;
  options.midiLog = folder_.file("midi.log");
  ASSERT_EQ(run("m", options), 0);
  const auto sent = readMidiLog(folder_.file("midi.log"));
  const std::vector<int> opening = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00,
                                    0x7F, 0x00, 0x41, 0xF7, 0xC0, 0x00};
  // The song's four groups: note-on C4, its note-off 46 ticks later,
  // note-on E4 2 ticks after that, its note-off; each d + 1 interrupts of
  // 5 ms (tempo 120) after the one before, d being twice the ticks.
  const std::vector<std::vector<int>> groups = {
      {0x90, 60, 79}, {0x90, 60, 0}, {0x90, 64, 79}, {0x90, 64, 0}};
  const int64_t gapsUs[] = {0, 93 * 5000, 5 * 5000, 93 * 5000};
  ASSERT_EQ(sent.size(), opening.size() + 12 + 384);
  for (size_t i = 0; i < opening.size(); ++i) EXPECT_EQ(sent[i].byte, opening[i]) << i;
  size_t at = opening.size();
  const int64_t first = sent[at].us;
  EXPECT_GT(first, sent[0].us);  // the groups wait for the start click
  int64_t expected = first;
  for (size_t g = 0; g < groups.size(); ++g) {
    expected += gapsUs[g];
    for (int b : groups[g]) {
      EXPECT_EQ(sent[at].byte, b) << "group " << g + 1;
      EXPECT_EQ(sent[at].us, expected) << "group " << g + 1;
      ++at;
    }
  }
  for (int n = 0; n < 128; ++n) {
    EXPECT_EQ(sent[at++].byte, 0x90);
    EXPECT_EQ(sent[at++].byte, n);
    EXPECT_EQ(sent[at++].byte, 0);
  }
  for (const Sent& s : sent) EXPECT_EQ(s.device, "mpu");
}

struct FmWrite {
  int64_t us;
  int reg;
  int value;  // -1: an address with no data
};

std::vector<FmWrite> readFmLog(const std::string& path) {
  std::ifstream in(path);
  std::vector<FmWrite> writes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    FmWrite w;
    std::string reg, value;
    s >> w.us >> reg >> value;
    w.reg = std::stoi(reg, nullptr, 16);
    w.value = value == "-" ? -1 : std::stoi(value, nullptr, 16);
    writes.push_back(w);
  }
  return writes;
}

TEST_F(PlayByClicks, TheYm2203GetsTheVoiceThenTheNotesOnChannelOne) {
  host::HostOptions options;
  options.fmLog = folder_.file("fm.log");
  ASSERT_EQ(run("f", options), 0);
  const auto writes = readFmLog(folder_.file("fm.log"));
  ASSERT_FALSE(writes.empty());
  // The voice: the prescaler, then 25 values to each of the three channels.
  EXPECT_EQ(writes[0].reg, 0x2D);
  EXPECT_EQ(writes[0].value, -1);
  size_t at = 1 + 75;
  ASSERT_GT(writes.size(), at);
  EXPECT_EQ(writes[at - 1].reg, 0xB2);
  // Then the playback: all notes off, and at each group's interrupt the
  // three channels in turn: channel 1 keyed off and on with its new
  // frequency (C4: block 4, F-number 618, high 0x22 low 0x6A; E4: F-number
  // 779, 0x23 0x0B), the silent channels 2 and 3 keyed off.
  std::vector<std::pair<int, int>> played;
  std::vector<int64_t> keyOnTimes;
  for (size_t i = at; i < writes.size(); ++i) {
    played.push_back({writes[i].reg, writes[i].value});
    if (writes[i].reg == 0x28 && writes[i].value == 0xF0) keyOnTimes.push_back(writes[i].us);
  }
  using W = std::pair<int, int>;
  const std::vector<W> allOff = {{0x28, 0}, {0x28, 1}, {0x28, 2}};
  std::vector<W> expected = allOff;
  for (W frequency : {W{0x22, 0x6A}, W{0x23, 0x0B}}) {
    const std::vector<W> on = {
        {0x28, 0}, {0xA4, frequency.first}, {0xA0, frequency.second}, {0x28, 0xF0}, {0x28, 1},
        {0x28, 2}};
    expected.insert(expected.end(), on.begin(), on.end());
    expected.insert(expected.end(), allOff.begin(), allOff.end());  // the note's end
  }
  expected.insert(expected.end(), allOff.begin(), allOff.end());  // after playing
  EXPECT_EQ(played, expected);
  // E4 is keyed on 98 interrupts (490 ms) after C4.
  ASSERT_EQ(keyOnTimes.size(), 2u);
  EXPECT_NEAR(double(keyOnTimes[1] - keyOnTimes[0]), 98 * 5000.0, 1.0);
}

}  // namespace
