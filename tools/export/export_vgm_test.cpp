// tavri-export vgm against the VGM layout and the editor's own Play: the
// header's fields, the commands (YM2203 writes, waits, one end), the GD3
// tag with the song's name; the writes are the FM log of a headless FM
// Play of the same song, in order, each at its distance from the first
// group in 44,100 Hz samples. The Play is the editor's, driven by clicks
// (the load command, the Play button, the start click).
#include <gtest/gtest.h>

#include "app/session.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/play_recording.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/export/testing/headless_play.hpp"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

struct VgmCommandWrite {
  uint32_t sample;  // position in 44,100 Hz samples
  uint8_t reg, value;
};

struct ReadVgm {
  uint32_t totalSamples = 0;
  std::vector<VgmCommandWrite> writes;
  std::vector<std::u16string> gd3;
};

// Reads the file as the layout has it; failures are test failures.
void readVgm(const std::vector<uint8_t>& b, ReadVgm& vgm) {
  ASSERT_GE(b.size(), 0x80u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "Vgm ");
  EXPECT_EQ(le32(b, 0x04), b.size() - 4);
  EXPECT_EQ(le32(b, 0x08), 0x151u);
  EXPECT_EQ(le32(b, 0x44), 3'993'600u);
  EXPECT_EQ(le32(b, 0x1C), 0u) << "no loop";
  for (size_t at : {0x0C, 0x10, 0x2C, 0x30, 0x38, 0x40, 0x48, 0x4C, 0x74})
    EXPECT_EQ(le32(b, at), 0u) << "the clock of another chip at " << at;
  const size_t data = 0x34 + le32(b, 0x34);
  const size_t gd3 = 0x14 + le32(b, 0x14);
  ASSERT_EQ(data, 0x80u);
  ASSERT_LT(gd3, b.size());

  uint32_t sample = 0;
  size_t at = data;
  bool ended = false;
  while (at < gd3 && !ended) {
    const uint8_t c = b[at];
    if (c == 0x55) {
      ASSERT_LE(at + 3, gd3);
      vgm.writes.push_back({sample, b[at + 1], b[at + 2]});
      at += 3;
    } else if (c == 0x61) {
      sample += uint32_t(b[at + 1] | b[at + 2] << 8);
      at += 3;
    } else if (c == 0x62 || c == 0x63) {
      sample += c == 0x62 ? 735 : 882;
      ++at;
    } else if (c >= 0x70 && c <= 0x7F) {
      sample += uint32_t(c - 0x70 + 1);
      ++at;
    } else if (c == 0x66) {
      ended = true;
      ++at;
    } else {
      FAIL() << "command " << int(c) << " at " << at;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(at, gd3) << "the GD3 tag follows the end of the data";
  vgm.totalSamples = sample;
  EXPECT_EQ(le32(b, 0x18), sample);

  ASSERT_LE(gd3 + 12, b.size());
  EXPECT_EQ(std::string(b.begin() + long(gd3), b.begin() + long(gd3) + 4), "Gd3 ");
  EXPECT_EQ(le32(b, gd3 + 4), 0x100u);
  EXPECT_EQ(gd3 + 12 + le32(b, gd3 + 8), b.size());
  std::u16string text;
  for (size_t i = gd3 + 12; i + 1 < b.size(); i += 2) {
    const char16_t u = char16_t(b[i] | b[i + 1] << 8);
    if (u == 0) {
      vgm.gd3.push_back(text);
      text.clear();
    } else {
      text += u;
    }
  }
  EXPECT_EQ(vgm.gd3.size(), 11u);
}

std::string demoText(const std::string& name) {
  const auto bytes = exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) + "/data/songs/" + name);
  return std::string(bytes.begin(), bytes.end());
}

class DemoVgmExport : public ::testing::TestWithParam<const char*> {
 protected:
  pc98::TemporaryFolder folder_;
};

TEST_P(DemoVgmExport, WritesAreTheHeadlessPlaysFmLog) {
  folder_.write(GetParam(), demoText(GetParam()));
  const std::string path = folder_.file(GetParam());
  songtools::ExportRequest request;
  request.command = songtools::ExportRequest::Vgm;
  request.song = path;
  request.output = path + ".vgm";
  ASSERT_EQ(songtools::exportVgm(request), 0);
  ReadVgm vgm;
  readVgm(exporttest::readBytes(request.output), vgm);

  exporttest::HeadlessRun run;
  run.song = path;
  run.options.fmLog = path + ".fm-log";
  run.runOnMs = int64_t(vgm.totalSamples) * 1000 / 44100 + 2000;
  ASSERT_EQ(exporttest::runEditorByClicks(run), 0);
  const auto log = exporttest::readFmLog(run.options.fmLog);

  ASSERT_EQ(vgm.writes.size(), log.size());
  int64_t first = -1;
  for (size_t i = 0; i < log.size(); ++i) {
    const auto& w = vgm.writes[i];
    EXPECT_EQ(w.reg, log[i].reg) << "write " << i;
    EXPECT_EQ(w.value, log[i].value < 0 ? 0 : log[i].value) << "write " << i;
    // The groups begin after the wait for the start click.
    if (first < 0 && i > 0 && log[i].microseconds - log[i - 1].microseconds > 100'000)
      first = log[i].microseconds;
    // Before the first group (the voice, the key-offs): at the start.
    const double expected = first < 0 ? 0.0 : double(log[i].microseconds - first) * 0.0441;
    EXPECT_NEAR(double(w.sample), expected, 1.0) << "write " << i;
  }
  EXPECT_GE(first, 0);
  // The prescaler select comes first, as an address write to 2D.
  EXPECT_EQ(log.front().value, -1);
  EXPECT_EQ(vgm.writes.front().reg, 0x2D);
  // The file lasts past its last write: the notes ring on.
  EXPECT_GT(vgm.totalSamples, vgm.writes.back().sample + 4410);

  const std::string name = std::string(GetParam()).substr(0, std::string(GetParam()).find('.'));
  EXPECT_EQ(vgm.gd3[0], std::u16string(name.begin(), name.end()));
}

INSTANTIATE_TEST_SUITE_P(Songs, DemoVgmExport,
                         ::testing::Values("MINUET.SDT", "ELISE.SDT", "ETUDE.SDT"));

// The files as the export made them when it found the end of the sound by
// computing the sound (testing/vgm/, kept): finding it from the envelopes
// gives the same bytes.
TEST(VgmExport, DemoFilesAreAsWhenTheSoundWasComputed) {
  struct Case {
    const char* song;
    int fromStep;
    const char* file;
  };
  for (const Case& c :
       {Case{"MINUET.SDT", 0, "MINUET.vgm"}, Case{"ELISE.SDT", 0, "ELISE.vgm"},
        Case{"ETUDE.SDT", 0, "ETUDE.vgm"}, Case{"MINUET.SDT", 40, "MINUET-from-40.vgm"},
        Case{"ELISE.SDT", 30, "ELISE-from-30.vgm"}}) {
    pc98::TemporaryFolder folder;
    folder.write(c.song, demoText(c.song));
    songtools::ExportRequest request;
    request.command = songtools::ExportRequest::Vgm;
    request.song = folder.file(c.song);
    request.output = folder.file("out.vgm");
    request.fromStep = c.fromStep;
    ASSERT_EQ(songtools::exportVgm(request), 0) << c.file;
    const auto expected = exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) +
                                                "/tools/export/testing/vgm/" + c.file);
    ASSERT_FALSE(expected.empty()) << c.file;
    EXPECT_EQ(exporttest::readBytes(request.output), expected) << c.file;
  }
}

// A song of 3,840 groups, beyond the editor's 2,046, plays to its end: a
// key-on of each channel for each of its 1,920 chords.
TEST(VgmExport, LongSongPlaysWhole) {
  std::vector<exporttest::Step> steps;
  const uint16_t sixteenth = makeSymbolCode(Sixteenth, 0, 0, 0);
  for (int s = 0; s < scoreCapacity; ++s)
    steps.push_back({{sixteenth, 14}, {sixteenth, 12}, {sixteenth, 10}});
  pc98::TemporaryFolder folder;
  folder.write("LONG.SDT", exporttest::songText(208, 0, 0, steps));
  songtools::ExportRequest request;
  request.command = songtools::ExportRequest::Vgm;
  request.song = folder.file("LONG.SDT");
  request.output = folder.file("LONG.vgm");
  ASSERT_EQ(songtools::exportVgm(request), 0);
  ReadVgm vgm;
  readVgm(exporttest::readBytes(request.output), vgm);
  int keyOns[3] = {};
  for (const auto& w : vgm.writes) {
    if (w.reg == 0x28 && (w.value & 0xF0) == 0xF0 && (w.value & 3) < 3) ++keyOns[w.value & 3];
  }
  for (int c = 0; c < 3; ++c) EXPECT_EQ(keyOns[c], scoreCapacity) << "channel " << c;
  // 26 interrupts a step at tempo 208 (7,089 clocks of 2.4576 MHz each),
  // the last step's note-offs 5 before its end; the final key-offs follow
  // at the next poll.
  EXPECT_NEAR(double(vgm.writes.back().sample) / 44100, (26.0 * 1920 - 5) * 7089 / 2'457'600, 0.01);
}

}  // namespace
