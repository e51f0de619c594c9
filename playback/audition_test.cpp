#include "playback/audition.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/options.hpp"
#include "drivers/ym2203.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/testing/playback_fixture.hpp"
#include "playback/testing/playback_rig.hpp"

namespace {

using playtest::PlaybackMachine;
using Bytes = std::vector<int>;

const Bytes gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

class Audition : public playtest::OnPlaybackRig {
 protected:
  void SetUp() override {
    OnPlaybackRig::SetUp();
    machine_.present = {true, false, false};
    // The right button is held for a few reads, then released.
    machine_.buttons = {{false, true}, {false, true}, {false, false}};
  }
  void put(int slot, uint16_t code, int position, int step = 3) {
    score.code[step][slot] = code;
    score.place[step][slot] = uint8_t(position);
  }
  // The bytes sent after the detection, before and after the release.
  Bytes sent() const { return PlaybackMachine::bytesOf(machine_.mpuBytes); }
  // Bytes [from, to) of what was sent; negative indices count from the end.
  Bytes sent(int from, int to) const {
    const Bytes all = sent();
    const int n = int(all.size());
    if (from < 0) from += n;
    if (to <= 0) to += n;
    return Bytes(all.begin() + from, all.begin() + to);
  }
};

TEST_F(Audition, ChordSoundsUntilTheRightButtonIsReleased) {
  put(0, Quarter, 14);
  put(1, Half, 12);
  put(2, Rest, 11);  // rests, ties and bar lines give nothing
  put(3, Eighth, 10);
  put(4, Tie, 9);
  machine_.onMouseRead = [this](int read) {
    if (read == 1) {
      EXPECT_EQ(sent(), (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41,
                               0xF7, 0xC0, 0,    0x90, 60,   79,   64,   79,   67,   79}));
    }
  };
  auditionStep(3);
  EXPECT_EQ(sent(-7, 0), (Bytes{0x90, 60, 0, 64, 0, 67, 0}));
  EXPECT_EQ(sent().size(), 11u + 2 + 7 + 7);
  EXPECT_TRUE(deviceState.deviceChosen);
}

TEST_F(Audition, StepWithoutNotesSendsTheStatusAlone) {
  put(0, Rest + 4, 14);
  songHeader.channel = 9;
  songHeader.voice = 12;
  auditionStep(3);
  Bytes expected = gsReset;
  expected.insert(expected.end(), {0xC9, 12, 0x99, 0x99});
  EXPECT_EQ(sent(), expected);
}

TEST_F(Audition, NotesAreInTheEditorsKey) {
  put(0, Quarter, 8);                           // B4
  put(1, makeSymbolCode(Quarter, 3, 0, 0), 8);  // B4 natural
  put(0, KeySignature, 1, 2);                   // a key symbol before the step plays no part
  editorState.keySignature = 2;                 // one flat
  auditionStep(3);
  EXPECT_EQ(sent(13, 18), (Bytes{0x90, 70, 79, 71, 79}));
}

TEST_F(Audition, NoDeviceSoundsNothingAndSaysNothing) {
  machine_.present = {};
  put(0, Quarter, 14);
  machine_.consoleOutput.clear();
  auditionStep(3);
  EXPECT_TRUE(machine_.mpuBytes.empty());
  EXPECT_TRUE(machine_.serialBytes.empty());
  EXPECT_EQ(machine_.consoleOutput, "");
  EXPECT_FALSE(deviceState.deviceChosen);
  EXPECT_EQ(machine_.mouseReads, 0);
}

TEST_F(Audition, OutOfRangeChannelAndVoiceMakeNoOtherBytes) {
  put(0, Quarter, 14);
  songHeader.channel = 16;
  songHeader.voice = 128;
  auditionStep(3);
  EXPECT_EQ(sent(11, 14), (Bytes{0xCF, 127, 0x9F}));
}

// Register writes to the YM2203 (address, then data) in the calls made.
std::vector<std::pair<int, int>> fmWrites(const std::vector<std::string>& calls) {
  std::vector<std::pair<int, int>> out;
  int reg = -1;
  for (const std::string& c : calls) {
    if (c.rfind("out 188 ", 0) == 0) reg = std::stoi(c.substr(8), nullptr, 16);
    if (c.rfind("out 18a ", 0) == 0) out.push_back({reg, std::stoi(c.substr(8), nullptr, 16)});
  }
  return out;
}

TEST_F(Audition, FmSoundsTheFirstThreeNotesOnItsThreeChannels) {
  machine_.present = {false, false, true};
  for (int slot = 0; slot < 5; ++slot) put(slot, Quarter, 14 - 2 * slot);  // C4 E4 G4 B4 D5
  deviceState.loadedFmVoice = 0;  // the song's voice is in the chip already
  fmDriver.fmLastHigh[0] = fmDriver.fmLastHigh[1] = fmDriver.fmLastHigh[2] = 0;
  fmDriver.fmLastLow[0] = fmDriver.fmLastLow[1] = fmDriver.fmLastLow[2] = 0;
  size_t atRelease = 0;
  machine_.onMouseRead = [&](int read) {
    if (read == 1) atRelease = machine_.calls.size();
  };
  auditionStep(3);
  const std::vector<std::string> calls(machine_.calls.begin(), machine_.calls.end());
  const auto held =
      fmWrites(std::vector<std::string>(calls.begin(), calls.begin() + long(atRelease)));
  const auto after =
      fmWrites(std::vector<std::string>(calls.begin() + long(atRelease), calls.end()));
  // Block 4 (value 32 from BlockTable by octave 5 of note 60) with the
  // F-numbers of C, E and G; each channel keyed off, set, keyed on.
  EXPECT_EQ(held, (std::vector<std::pair<int, int>>{{0x28, 0},
                                                    {0xA4, 0x22},
                                                    {0xA0, 0x6A},
                                                    {0x28, 0xF0},
                                                    {0x28, 1},
                                                    {0xA5, 0x23},
                                                    {0xA1, 0x0B},
                                                    {0x28, 0xF1},
                                                    {0x28, 2},
                                                    {0xA6, 0x23},
                                                    {0xA2, 0x9E},
                                                    {0x28, 0xF2}}));
  EXPECT_EQ(after, (std::vector<std::pair<int, int>>{{0x28, 0}, {0x28, 1}, {0x28, 2}}));
  EXPECT_TRUE(machine_.mpuBytes.empty());
}

TEST_F(Audition, FmWithoutItsVoiceFileStillCountsTheVoiceAsLoaded) {
  machine_.present = {false, false, true};
  put(0, Quarter, 14);
  songHeader.voice = 7;
  // The missing file's message is acknowledged by a click; then the note
  // is held and let go.
  machine_.buttons = {{false, false}, {true, false}, {false, true}, {false, false}};
  machine_.consoleOutput.clear();
  auditionStep(3);
  EXPECT_EQ(machine_.consoleOutput, "\x1b[13;27HFM音色ﾌｧｲﾙが見つかりません\x1b[13;77H\x1b[1K");
  EXPECT_EQ(deviceState.loadedFmVoice, 7);
}

}  // namespace
