// The Play command and the audition under the headless runner, on the
// machine the long options describe: the MIDI log of --mpu=log and
// --serial=log, and the sound of --mpu=synth in the --wav file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "machine/testing/recording_machine.hpp"
#include "playback/audition.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/playcommand.hpp"
#include "playback/scheduler.hpp"
#include "playback/testing/play_groups.hpp"
#include "testing/headless.hpp"

namespace {

using pc98::TemporaryFolder;

using LogLine = apptest::MidiLogLine;
using apptest::readMidiLog;

// The song every scenario plays: a C major chord, a half rest, G4, on
// channel 3 with voice 10; what it compiles to, kept for the checks.
std::vector<PlayGroup> compiledGroups;

void writeSong() {
  const uint16_t quarter = makeSymbolCode(Quarter, 0, 0, 0);
  score.code[0][0] = quarter, score.place[0][0] = 14;
  score.code[0][1] = quarter, score.place[0][1] = 12;
  score.code[0][2] = quarter, score.place[0][2] = 10;
  score.code[1][0] = makeSymbolCode(Rest + Half - 1, 0, 0, 0);
  score.code[2][0] = quarter, score.place[2][0] = 10;
  songHeader.channel = 3;
  songHeader.voice = 10;
}

int playProgram(pc98::MachineInterface& m, int argc, char** argv) {
  attachMachine(&m);
  resetRunState();
  readOptionLetters(argc, argv);
  scoreCreate();
  writeSong();
  playSong();
  // The same compilation once more, to check the log against.
  compiledGroups = playtest::playGroupsFrom(0);
  scoreRelease();
  return 0;
}

// Holds the right button down on the step: the audition, as the main loop
// starts it on a right click.
int auditionProgram(pc98::MachineInterface& m, int argc, char** argv) {
  attachMachine(&m);
  resetRunState();
  readOptionLetters(argc, argv);
  scoreCreate();
  writeSong();
  pc98::Registers r;
  do {
    r = {};
    r.ax = 3;
    m.int33h(r);
  } while (r.bx == 0);
  auditionStep(0);
  scoreRelease();
  return 0;
}

class Headless : public ::testing::Test {
 protected:
  int run(const host::Program& program, const char* letter, const std::string& script,
          host::MidiSinkChoice mpu, host::MidiSinkChoice serial = {}) {
    host::HostOptions options = apptest::headlessRun(folder_, script, {"tavri", letter});
    options.mpu = mpu;
    options.serial = serial;
    options.fm = false;
    options.midiLog = folder_.file("midi.log");
    return host::runHeadless(options, program);
  }
  TemporaryFolder folder_;
};

const std::vector<int> gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// Every byte of one device, with its time, in order.
std::vector<std::pair<int64_t, int>> bytesOf(const std::vector<LogLine>& log, const char* device) {
  std::vector<std::pair<int64_t, int>> out;
  for (const LogLine& l : log) {
    if (l.device != device) continue;
    for (int b : l.bytes) out.push_back({l.us, b});
  }
  return out;
}

// The groups in the log: each group's bytes in order, its first byte at
// its interrupt: (delay + 1) x 5 ms after the group before at tempo 120.
void expectGroupsAtTheirTimes(const std::vector<std::pair<int64_t, int>>& sent, size_t at) {
  ASSERT_FALSE(compiledGroups.empty());
  int64_t expected = sent.at(at).first;
  for (size_t g = 0; g < compiledGroups.size(); ++g) {
    if (g > 0) expected += (groupDelay(compiledGroups[g]) + 1) * 5000;
    const int n = findByte(compiledGroups[g].bytes, groupEnd);
    ASSERT_LE(at + size_t(n), sent.size());
    EXPECT_EQ(sent[at].first, expected) << "group " << g + 1;
    for (int b = 0; b < n; ++b, ++at) EXPECT_EQ(sent[at].second, compiledGroups[g].bytes[b]);
  }
  ASSERT_EQ(sent.size() - at, 384u);
  for (int n = 0; n < 128; ++n) {
    EXPECT_EQ(sent[at + size_t(3 * n)].second, 0x93);
    EXPECT_EQ(sent[at + size_t(3 * n + 1)].second, n);
    EXPECT_EQ(sent[at + size_t(3 * n + 2)].second, 0);
  }
}

TEST_F(Headless, PlayOnTheMpu401IntoTheMidiLog) {
  EXPECT_EQ(run(playProgram, "m", "wait 300\nclick 320 200\nwait 3000\n",
                {host::MidiSinkChoice::Log, ""}),
            0);
  const auto log = readMidiLog(folder_.file("midi.log"));
  const auto sent = bytesOf(log, "mpu");
  ASSERT_GT(sent.size(), 13u);
  // The reset and the program change go out together, before the click.
  std::vector<int> start;
  for (size_t i = 0; i < 13; ++i) start.push_back(sent[i].second);
  std::vector<int> expected = gsReset;
  expected.insert(expected.end(), {0xC3, 10});
  EXPECT_EQ(start, expected);
  EXPECT_EQ(log[0].bytes.size(), 13u);
  EXPECT_LT(sent[0].first, 300000);
  EXPECT_GE(sent[13].first, 300000);
  expectGroupsAtTheirTimes(sent, 13);
}

TEST_F(Headless, PlayOnTheSerialInterfaceIntoTheMidiLog) {
  EXPECT_EQ(run(playProgram, "r", "wait 300\nclick 320 200\nwait 3000\n", {},
                {host::MidiSinkChoice::Log, ""}),
            0);
  const auto sent = bytesOf(readMidiLog(folder_.file("midi.log")), "serial");
  // The detection's reset, then the playback's reset and program change;
  // the line takes a byte every 325.5 us.
  ASSERT_GT(sent.size(), 24u);
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(sent[i].second, gsReset[i]);
    EXPECT_EQ(sent[11 + i].second, gsReset[i]);
  }
  EXPECT_EQ(sent[22].second, 0xC3);
  EXPECT_EQ(sent[23].second, 10);
  EXPECT_NEAR(double(sent[10].first - sent[1].first), 9 * 325.5, 10.0);
  expectGroupsAtTheirTimes(sent, 24);
}

TEST_F(Headless, AuditionOfAChordUntilTheButtonIsLetGo) {
  EXPECT_EQ(run(auditionProgram, "m", "wait 100\ndown right\nwait 400\nup right\nwait 100\n",
                {host::MidiSinkChoice::Log, ""}),
            0);
  const auto log = readMidiLog(folder_.file("midi.log"));
  ASSERT_EQ(log.size(), 2u);
  std::vector<int> on = gsReset;
  on.insert(on.end(), {0xC3, 10, 0x93, 60, 79, 64, 79, 67, 79});
  EXPECT_EQ(log[0].bytes, on);
  EXPECT_EQ(log[1].bytes, (std::vector<int>{0x93, 60, 0, 64, 0, 67, 0}));
  // Pressed at 100 ms (the probing of the absent serial interface takes
  // 65 ms of it), let go at 500 ms.
  EXPECT_GE(log[0].us, 100000);
  EXPECT_NEAR(double(log[1].us), 500000.0, 2000.0);
}

// The WAV of a synth run: 16-bit stereo at 48 kHz after a 44-byte header.
std::vector<float> loudness(const std::string& path, int windowFrames) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> rms;
  const size_t frames = (bytes.size() - 44) / 4;
  for (size_t w = 0; (w + 1) * size_t(windowFrames) <= frames; ++w) {
    double sum = 0;
    for (size_t f = w * size_t(windowFrames); f < (w + 1) * size_t(windowFrames); ++f) {
      int16_t l, r;
      std::memcpy(&l, &bytes[44 + 4 * f], 2);
      std::memcpy(&r, &bytes[46 + 4 * f], 2);
      sum += double(l) * l + double(r) * r;
    }
    rms.push_back(float(std::sqrt(sum / (2.0 * windowFrames)) / 32768.0));
  }
  return rms;
}

TEST_F(Headless, SynthSoundsTheNotesAtTheirTimes) {
  const std::string wav = folder_.file("out.wav");
  folder_.write("script.txt", "wait 300\nclick 320 200\nwait 3500\n");
  host::HostOptions options;
  options.headless = true;
  options.script = folder_.file("script.txt");
  options.mpu = {host::MidiSinkChoice::Synth, ""};
  options.fm = false;
  options.midiLog = folder_.file("midi.log");
  options.wav = wav;
  options.programArguments = {"tavri", "m"};
  ASSERT_EQ(host::runHeadless(options, playProgram), 0);
  const auto sent = bytesOf(readMidiLog(folder_.file("midi.log")), "mpu");
  ASSERT_GT(sent.size(), 13u);
  // Chord at t0; the last G4 three quarters later: 3 x 98 interrupts.
  const int64_t t0 = sent[13].first;
  const int64_t g4 = t0 + 3 * 98 * 5000;
  const std::vector<float> rms = loudness(wav, 480);  // 10 ms windows
  auto at = [&](int64_t us) { return rms.at(size_t(us / 10000)); };
  const float before = at(t0 - 20000);
  EXPECT_LT(before, 1e-4f);
  EXPECT_GT(at(t0 + 100000), 0.01f);
  // The chord has died away during the rest, before G4 comes in.
  EXPECT_LT(at(g4 - 20000), at(t0 + 100000) / 20);
  EXPECT_GT(at(g4 + 50000), 0.005f);
  // G4 begins within a window of its time.
  size_t onset = size_t(g4 / 10000) - 10;
  while (onset < rms.size() && rms[onset] < at(g4 + 50000) / 4) ++onset;
  EXPECT_NEAR(double(onset) * 10000, double(g4), 15000.0);
}

}  // namespace
