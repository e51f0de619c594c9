#include "playback/audition.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/options.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/testing/playback_rig.hpp"

namespace {

using playtest::PlaybackMachine;
using Bytes = std::vector<int>;

const Bytes gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

class Audition : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    ASSERT_TRUE(scoreCreate());
    songHeader = {};
    editorState = {};
    deviceChosen = false;
    outputDevice = DeviceFm;
    loadedFmVoice = 255;
    requestedDevice = 0;
    machine_.present = {true, false, false};
    // The right button is held for a few reads, then released.
    machine_.buttons = {{false, true}, {false, true}, {false, false}};
  }
  void TearDown() override { scoreRelease(); }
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

  PlaybackMachine machine_;
};

TEST_F(Audition, ChordSoundsUntilTheRightButtonIsReleased) {
  put(0, Quarter, 14);
  put(1, Half, 12);
  put(2, Rest, 11);  // rests, ties and bar lines give nothing
  put(3, Eighth, 10);
  put(4, Tie, 9);
  machine_.onMouseRead = [this](int read) {
    if (read == 1) {
      EXPECT_EQ(sent(), (Bytes{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7,
                               0xC0, 0, 0x90, 60, 79, 64, 79, 67, 79}));
    }
  };
  auditionStep(3);
  EXPECT_EQ(sent(-7, 0), (Bytes{0x90, 60, 0, 64, 0, 67, 0}));
  EXPECT_EQ(sent().size(), 11u + 2 + 7 + 7);
  EXPECT_TRUE(deviceChosen);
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
  put(0, Quarter, 8);                        // B4
  put(1, makeSymbolCode(Quarter, 3, 0, 0), 8);  // B4 natural
  put(0, KeySignature, 1, 2);                // a key symbol before the step plays no part
  editorState.keySignature = 2;              // one flat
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
  EXPECT_FALSE(deviceChosen);
  EXPECT_EQ(machine_.mouseReads, 0);
}

TEST_F(Audition, OutOfRangeChannelAndVoiceMakeNoOtherBytes) {
  put(0, Quarter, 14);
  songHeader.channel = 16;
  songHeader.voice = 128;
  auditionStep(3);
  EXPECT_EQ(sent(11, 14), (Bytes{0xCF, 127, 0x9F}));
}

}  // namespace
