// Songs the editor never writes, loaded as a damaged or foreign file leaves
// them: every page is drawn, every step auditioned and the song played on
// MIDI and on the FM chip of the software PC-9801. Under the sanitizer
// builds this shows that no value a file can hold makes the editor read
// outside a table; here it shows that the bytes sent stay MIDI.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "app/songfile.hpp"
#include "app/startup.hpp"
#include "app/testing/session.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "input/mouse.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/ym2203/ym2203.hpp"
#include "playback/audition.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/playcommand.hpp"
#include "playback/scheduler.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

namespace {

using pc98::Time;

// Answers what the editor waits for as a user would, looking at row 13
// every 10 ms: a prompt to start a playback or a message to acknowledge
// with a left click, a memory message with Return.
class AnsweringHost : public pc98::MachineHost {
 public:
  void poll(pc98::Machine& m, Time now) override {
    if (now < next_) return;
    next_ = now + pc98::milliseconds(10);
    if (pressed_) {
      m.pressMouse(pc98::MouseLeft, false);
      pressed_ = false;
      return;
    }
    const std::string row = textRow(m, 13);
    if (row.find_first_not_of(' ') == std::string::npos) return;
    if (row.find(reinterpret_cast<const char*>(u8"ﾘﾀｰﾝ")) != std::string::npos) {
      m.typeKeys("\r");
    } else if (row.find(reinterpret_cast<const char*>(u8"停止")) == std::string::npos &&
               row.find("MAKE STEP") == std::string::npos) {
      m.pressMouse(pc98::MouseLeft, true);
      pressed_ = true;
    }
  }
  Time nextDeadline() const override { return next_; }

 private:
  static std::string textRow(pc98::Machine& m, int row) {
    const std::string rows = m.textRows();
    size_t at = 0;
    for (int r = 1; r < row && at != std::string::npos; ++r) at = rows.find('\n', at) + 1;
    return rows.substr(at, rows.find('\n', at) - at);
  }
  Time next_ = 0;
  bool pressed_ = false;
};

// The MIDI wire: status bytes only of the kinds the editor sends, the rest
// data bytes.
struct MidiWire : pc98::MidiOut {
  std::vector<uint8_t> bytes;
  void midiByte(Time, uint8_t b) override { bytes.push_back(b); }
  std::string strayStatus(int channel) const {
    for (uint8_t b : bytes) {
      if (b < 0x80 || b == 0x90 + channel || b == 0xC0 + channel || b == 0xF0 || b == 0xF7)
        continue;
      char text[32];
      std::snprintf(text, sizeof text, "status byte %02x", b);
      return text;
    }
    return "";
  }
};

// A song of random fields: every kind, modifier, position, variant and key
// byte turns up in some slot.
std::string randomSong(int steps, uint32_t seed) {
  std::string file = " 208   3  17\r\n";
  for (int s = 0; s < steps; ++s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      seed = seed * 1664525u + 1013904223u;
      char field[16];
      std::snprintf(field, sizeof field, "%5x%3x", seed >> 16, (seed >> 8) & 0xFF);
      file += field;
    }
    file += "\r\n";
  }
  return file;
}

// One step line of the given slots (code, place), the other slots empty.
std::string step(std::vector<std::pair<int, int>> slots) {
  std::string line;
  slots.resize(slotsPerStep, {0, 0});
  for (auto [code, place] : slots) {
    char field[16];
    std::snprintf(field, sizeof field, "%5x%3x", code, place);
    line += field;
  }
  return line + "\r\n";
}

struct Case {
  const char* what;
  std::string file;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

std::vector<Case> damagedSongs() {
  const std::string head = " 208   0   0\r\n";
  const int q = Quarter;
  std::string tenMegabytes = head;
  while (tenMegabytes.size() < 10u << 20) tenMegabytes += step({{q, 14}, {Eighth, 3}});
  return {
      {"positions 29 to 31",
       head + step({{q, 29}, {q | 0x200, 30}, {q | 0x1c00, 31}, {Rest, 31}, {Tie, 31}}) +
           step({{q, 31}, {Tie, 30}, {0x1000 | Eighth, 30}})},
      {"keys above 14", head + step({{KeySignature, 15}}) + step({{q, 12}, {q | 0x800, 4}}) +
                            step({{KeySignature, 0xff}}) + step({{q, 5}, {q | 0x300, 6}}) +
                            step({{KeySignature, 0x3e}}) + step({{Half, 0}})},
      {"kinds 0 and 24 to 30 with modifiers", head +
                                                  step({{0x0100, 14},
                                                        {24, 14},
                                                        {25, 3},
                                                        {26, 29},
                                                        {27, 0x9f},
                                                        {28, 0},
                                                        {29, 31},
                                                        {30, 7}}) +
                                                  step({{0x1f18, 0xff}, {q, 14}})},
      {"bit 15 on every kind",
       head + step({{0x8000 | q, 14}, {0x8000 | Tie, 14}, {0x8000 | BarLine1, 22}}) +
           step({{0x8000 | q, 14}, {0x8000 | KeySignature, 3}, {0x8000 | Rest, 0}})},
      {"variant 3 and octave shift 3",
       head + step({{q | 0xc00, 0x6e}, {Half | 0xd00, 0xe4}, {Tie, 0x6e}}) + step({{q, 0x6e}})},
      {"a truncated line", head + step({{q, 14}}) + "    5  e    7  c    0"},
      {"huge numbers", "99999 99999 99999\r\n" + step({{0xffff, 0xff}}) + " 1ffff fff"},
      {"random fields", randomSong(120, 1)},
      {"random fields, another seed", randomSong(120, 77)},
      {"a full Score of random fields", randomSong(scoreCapacity, 5)},
      {"a file of 10 MB", tenMegabytes},
  };
}

class DamagedSong : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedSong, IsDrawnAuditionedAndPlayedOnMidiAndFm) {
  const Case& c = GetParam();
  pc98::MachineConfig boards;
  boards.mpu401 = true;
  boards.fmBoard = true;
  apptest::Session s(boards);
  AnsweringHost host;
  s.machine.setHost(&host);
  MidiWire wire;
  s.machine.mpu401()->out = &wire;
  std::ifstream voices(std::string(TAVRI_SOURCE_DIR) + "/data/FM.TDT", std::ios::binary);
  s.folder.write("FM.TDT", std::string(std::istreambuf_iterator<char>(voices), {}));
  s.folder.write("SONG.SDT", c.file);
  resetRunState();
  ASSERT_EQ(startup(), 0);
  const size_t blocks = s.machine.heap().blocks();
  ASSERT_NE(songFileRead("SONG.SDT", score.code, score.place, songHeader), SongFileMissing);
  const int length = songLength();

  for (int16_t page = 0; page < pageCount; ++page) {
    editorState.page = page;
    drawPage();
  }
  for (int16_t device : {int16_t(1), int16_t(3)}) {
    programOptions.requestedDevice = device;
    deviceState.deviceChosen = false;
    deviceState.loadedFmVoice = 255;
    for (int16_t start : {int16_t(0), int16_t(length / 2)}) {
      editorState.playStartStep = start;
      scheduler.groupIndex = 0;
      playBuffers.groupCount = 0;
      playSong();
      // Played to its end (or, when it cannot be compiled, not at all).
      EXPECT_EQ(scheduler.groupIndex.load(), playBuffers.groupCount)
          << "device " << device << " from " << start;
      EXPECT_EQ(s.machine.in(0x02) & 1, 1) << "the timer is masked again";
      EXPECT_EQ(s.machine.getVector(pc98::timerInterrupt), &pc98::systemTimerHandler);
    }
    for (int st = 0; st < length; ++st) auditionStep(st);
    EXPECT_EQ(s.machine.heap().blocks(), blocks) << "device " << device << ": all released";
  }
  EXPECT_EQ(deviceState.outputDevice, DeviceFm);
  EXPECT_EQ(wire.strayStatus(songHeader.channel), "");
  EXPECT_GT(wire.bytes.size(), 11u * 3);  // the resets at least
  shutdown();
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Songs, DamagedSong, ::testing::ValuesIn(damagedSongs()), caseName);

}  // namespace
