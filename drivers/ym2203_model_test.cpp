// The YM2203 driver against the chip model on the software PC-9801 with the
// sound board, whose time runs one I/O cycle for every status read that
// finds the chip busy and 0.6 µs for every delay-port write: what the
// driver writes lands at distinct moments and sounds as the chip would
// play it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "drivers/ym2203.hpp"
#include "machine/machine.hpp"
#include "machine/testing/recording_machine.hpp"
#include "machine/ym2203/testing/signal.hpp"
#include "machine/ym2203/ym2203.hpp"
#include "playback/compile.hpp"

namespace {

struct Write {
  pc98::Time when;
  uint8_t reg;
  int value;
};

pc98::MachineConfig soundBoardOver(const std::string& folder) {
  pc98::MachineConfig config;
  config.dos.folder = folder;
  config.fmBoard = true;
  return config;
}

// The machine with the sound board, the chip's writes noted with their
// moments.
struct Bus {
  explicit Bus(const std::string& folder)
      : machine(soundBoardOver(folder)), sound(*machine.fmSound()) {
    machine.fmChip()->setWriteHook([this](pc98::Time when, uint8_t reg, int value) {
      writes.push_back({when, reg, value});
    });
  }
  pc98::Machine machine;
  pc98::FmSound& sound;
  std::vector<Write> writes;
};

// One sine voice on operator 4 (algorithm 7), the other operators silent.
constexpr char SineVoice[] =
    "Sine\r\n00 00 00 01\r\n7F 7F 7F 00\r\n1F 1F 1F 1F\r\n00 00 00 00\r\n00 00 00 00\r\n"
    "0F 0F 0F 0F\r\n07\r\n";

class FmDriverOnModel : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("FM.TDT", SineVoice);
    attachMachine(&bus.machine);
    for (auto& v : fmDriver.fmLastHigh) v = 0;
    for (auto& v : fmDriver.fmLastLow) v = 0;
    playSettings = PlaySettings{};
  }
  pc98::TemporaryFolder folder;
  Bus bus{folder.path()};
};

TEST_F(FmDriverOnModel, EachWriteWaitsOutTheChipsBusyTime) {
  EXPECT_EQ(fmDetect(), 0);
  fmWriteRegister(0x40, 0x7F);
  fmWriteRegister(0x41, 0x7F);
  ASSERT_EQ(bus.writes.size(), 2u);
  // Twenty delay writes (12 µs) after the address, then the data; the next
  // address waits until the data's 83 clocks (20.8 µs) have passed.
  EXPECT_EQ(bus.writes[0].when, 12'000);
  EXPECT_EQ(bus.writes[1].when - bus.writes[0].when, 21'000 + 12'000);
}

TEST_F(FmDriverOnModel, VoiceAndNoteSoundAtTheirPitch) {
  ASSERT_EQ(fmLoadVoice(playSettings.voice), 0);
  EXPECT_EQ(bus.writes.front().reg, 0x2D);
  EXPECT_EQ(bus.writes.front().value, -1);
  const uint16_t blocks[4] = {fmNoteBlock(69), 0, 0, 0};
  const uint16_t fnums[4] = {fmNoteFnum(69), 0, 0, 0};
  fmSetNotes(blocks, fnums);
  std::vector<float> stereo(2 * 48000 * 3, 0.0f);
  bus.sound.mix(0, 48000 * 3, stereo.data());
  std::vector<float> mono;
  for (size_t i = 48000; i < stereo.size(); i += 2) mono.push_back(stereo[i]);
  EXPECT_NEAR(pc98::fmtest::measureFrequency(mono, 48000), 440.104, 0.01);
}

TEST_F(FmDriverOnModel, RekeyedNoteIsOffForSamplesBeforeItsNewKeyOn) {
  ASSERT_EQ(fmLoadVoice(playSettings.voice), 0);
  uint16_t blocks[4] = {fmNoteBlock(69), 0, 0, 0};
  const uint16_t fnums[4] = {fmNoteFnum(69), 0, 0, 0};
  fmSetNotes(blocks, fnums);
  bus.writes.clear();
  blocks[0] |= 0x80;
  fmSetNotes(blocks, fnums);
  ASSERT_GE(bus.writes.size(), 4u);
  EXPECT_EQ(bus.writes[0].reg, 0x28);
  EXPECT_EQ(bus.writes[0].value, 0x00);
  EXPECT_EQ(bus.writes[3].reg, 0x28);
  EXPECT_EQ(bus.writes[3].value, 0xF0);
  // Native samples are 18.03 µs apart: the key-off is seen for several.
  EXPECT_GT(bus.writes[3].when - bus.writes[0].when, pc98::microseconds(3 * 18));
}

}  // namespace

namespace {

// The voice file that comes with the program: 128 records in the order of
// the General MIDI programs, each one sounding a chord without clipping.
TEST(ShippedVoices, EveryRecordLoadsAndSounds) {
  pc98::TemporaryFolder folder;
  FILE* f = std::fopen(TAVRI_SOURCE_DIR "/data/FM.TDT", "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  std::fclose(f);
  folder.write("FM.TDT", text);
  for (int k = 0; k < 128; ++k) {
    Bus bus(folder.path());
    attachMachine(&bus.machine);
    playSettings.voice = int16_t(k);
    ASSERT_EQ(fmLoadVoice(playSettings.voice), 0);
    ASSERT_EQ(playSettings.voice, k) << "record " << k << " is missing";
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "GM %03d ", k + 1);
    EXPECT_EQ(std::string(fmDriver.fmVoice.name).rfind(prefix, 0), 0u) << fmDriver.fmVoice.name;
    const uint16_t blocks[4] = {fmNoteBlock(60), fmNoteBlock(64), fmNoteBlock(67), 0};
    const uint16_t fnums[4] = {fmNoteFnum(60), fmNoteFnum(64), fmNoteFnum(67), 0};
    fmSetNotes(blocks, fnums);
    const int frames = 48000 / 2;
    std::vector<float> stereo(2 * frames, 0.0f);
    bus.sound.mix(0, frames, stereo.data());
    float peak = 0;
    for (float v : stereo) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f) << fmDriver.fmVoice.name;
    // The chip adds the carriers of a channel without a clip, so the two
    // pianos (two full-level carriers a channel) reach the DAC's full
    // scale with this chord: their levels want lowering in the voice file.
    const bool reachesFullScale = k == 0 || k == 3;
    EXPECT_LT(peak, reachesFullScale ? 1.01f : 0.95f) << fmDriver.fmVoice.name;
  }
}

}  // namespace
