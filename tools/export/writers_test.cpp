// The file writers' encodings at their edges: the Standard MIDI File's
// variable-length numbers and tempo, the VGM's waits and GD3 strings.
#include <gtest/gtest.h>

#include "tools/export/smf_writer.hpp"
#include "tools/export/song_session.hpp"
#include "tools/export/vgm_writer.hpp"

namespace {

TEST(SmfWriter, VariableLengthNumbers) {
  const struct {
    uint32_t value;
    std::vector<uint8_t> bytes;
  } Cases[] = {
      {0, {0x00}},
      {0x40, {0x40}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : Cases) {
    std::vector<uint8_t> out;
    songtools::putVariableLength(out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
}

// 57,600,000 / tempo, also below 23 where the timer counts every second
// interrupt; a tempo outside 16..208 plays as the nearest of the two.
TEST(SmfWriter, TempoIsTheSpeedPlaysTimerCounts) {
  const struct {
    int tempo;
    uint32_t microseconds;
  } Cases[] = {{120, 480'000},  {60, 960'000},   {96, 600'000},  {208, 276'923}, {23, 2'504'347},
               {22, 2'618'181}, {16, 3'600'000}, {0, 3'600'000}, {999, 276'923}};
  for (const auto& c : Cases) {
    EXPECT_EQ(songtools::microsecondsPerQuarter(c.tempo), c.microseconds) << c.tempo;
  }
}

// Waits between two writes take the shortest commands.
TEST(VgmWriter, WaitsBetweenWrites) {
  const struct {
    uint32_t samples;
    std::vector<uint8_t> wait;
  } Cases[] = {
      {0, {}},
      {1, {0x70}},
      {16, {0x7F}},
      {17, {0x61, 0x11, 0x00}},
      {735, {0x62}},
      {882, {0x63}},
      {65535, {0x61, 0xFF, 0xFF}},
      {65536, {0x61, 0xFF, 0xFF, 0x70}},
      {65535 + 735, {0x61, 0xFF, 0xFF, 0x62}},
  };
  for (const auto& c : Cases) {
    songtools::VgmSong song;
    const pc98::Time t = (int64_t(c.samples) * pc98::nanosecondsPerSecond + 44099) / 44100;
    song.writes = {{0, 0x28, 0x00}, {t, 0x28, 0x01}};
    const std::vector<uint8_t> file = songtools::vgmFile(song);
    std::vector<uint8_t> expected{0x55, 0x28, 0x00};
    expected.insert(expected.end(), c.wait.begin(), c.wait.end());
    expected.insert(expected.end(), {0x55, 0x28, 0x01, 0x66});
    const auto data = file.begin() + 0x80;
    EXPECT_EQ(std::vector<uint8_t>(data, data + long(expected.size())), expected) << c.samples;
  }
}

TEST(VgmWriter, TitleInUtf16) {
  songtools::VgmSong song;
  song.title = "新規 ♪";  // beside ASCII, two CJK characters and a symbol
  const std::vector<uint8_t> file = songtools::vgmFile(song);
  const size_t gd3 = 0x14 + size_t(file[0x14] | file[0x15] << 8);
  const std::vector<uint8_t> title(file.begin() + long(gd3) + 12, file.begin() + long(gd3) + 24);
  const std::vector<uint8_t> expected{0xB0, 0x65, 0x8F, 0x89, 0x20, 0x00, 0x6A, 0x26,  // 新規 ♪
                                      0,    0,    0xB0, 0x65};  // the end, the next string
  EXPECT_EQ(title, expected);
}

}  // namespace
