// tavri-export s98 read back by a reader written from the S98 layout
// (version 3): the header with its one OPN device at the sound board's
// clock, the sync of 1/44,100 s, the register writes with their waits, the
// end, no loop, the tag with the song's name. Its writes are those of the
// VGM of the same song (read by the commands of the VGM layout), write for
// write at the same sample, and it lasts as long.
#include <gtest/gtest.h>

#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/s98_writer.hpp"
#include "tools/export/testing/files.hpp"

namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
}

struct Write {
  uint32_t at;  // syncs or samples from the start
  uint8_t reg, value;
  bool operator==(const Write&) const = default;
};

struct Log {
  std::vector<Write> writes;
  uint32_t length = 0;
  std::string tag;
};

// An S98 file as its layout has it; failures are test failures.
void readS98(const std::vector<uint8_t>& b, Log& log) {
  ASSERT_GE(b.size(), 0x30u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "S983");
  // One sync: numerator / denominator seconds (0 would mean 10 / 1000).
  EXPECT_EQ(le32(b, 0x04), 1u);
  EXPECT_EQ(le32(b, 0x08), 44'100u);
  EXPECT_EQ(le32(b, 0x0C), 0u) << "no compression";
  EXPECT_EQ(le32(b, 0x18), 0u) << "no loop";
  ASSERT_EQ(le32(b, 0x1C), 1u) << "one device";
  EXPECT_EQ(le32(b, 0x20), 2u) << "an OPN (YM2203)";
  EXPECT_EQ(le32(b, 0x24), 3'993'600u);
  const size_t data = le32(b, 0x14), tag = le32(b, 0x10);
  ASSERT_GE(data, 0x30u) << "the data after the device list";
  ASSERT_LT(data, b.size());
  ASSERT_GT(tag, data);
  ASSERT_LT(tag, b.size());
  uint32_t time = 0;
  size_t at = data;
  bool ended = false;
  while (at < tag && !ended) {
    const uint8_t c = b[at++];
    if (c == 0x00) {
      ASSERT_LE(at + 2, tag);
      log.writes.push_back({time, b[at], b[at + 1]});
      at += 2;
    } else if (c == 0xFF) {
      ++time;
    } else if (c == 0xFE) {
      uint32_t n = 0;
      int shift = 0;
      uint8_t byte = 0;
      do {
        ASSERT_LT(at, tag);
        byte = b[at++];
        n |= uint32_t(byte & 0x7F) << shift;
        shift += 7;
      } while (byte & 0x80);
      time += n + 2;
    } else if (c == 0xFD) {
      ended = true;
    } else {
      FAIL() << "command " << int(c) << " at " << at - 1 << " (only device 0 is declared)";
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(at, tag) << "the tag follows the end of the data";
  log.length = time;
  ASSERT_EQ(b.back(), 0) << "the tag ends with a 0 byte";
  log.tag.assign(b.begin() + long(tag), b.end() - 1);
}

// The writes and length of a VGM file: the commands our VGM holds.
void readVgm(const std::vector<uint8_t>& b, Log& log) {
  ASSERT_GE(b.size(), 0x80u);
  size_t at = 0x34 + le32(b, 0x34);
  uint32_t sample = 0;
  for (bool ended = false; !ended && at < b.size();) {
    const uint8_t c = b[at];
    if (c == 0x55) {
      log.writes.push_back({sample, b[at + 1], b[at + 2]});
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
    } else {
      ASSERT_EQ(c, 0x66) << "at " << at;
      ended = true;
    }
  }
  log.length = sample;
}

std::string demoText(const std::string& name) {
  const auto bytes = exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) + "/data/songs/" + name);
  return std::string(bytes.begin(), bytes.end());
}

TEST(S98Export, TheWritesOfTheVgmAtTheSameMoments) {
  struct Case {
    const char* song;
    int fromStep;
  };
  for (const Case& c :
       {Case{"MINUET.SDT", 0}, Case{"ELISE.SDT", 0}, Case{"ETUDE.SDT", 0}, Case{"ELISE.SDT", 30}}) {
    SCOPED_TRACE(std::string(c.song) + " from step " + std::to_string(c.fromStep));
    pc98::TemporaryFolder folder;
    folder.write(c.song, demoText(c.song));
    songtools::ExportRequest request;
    request.song = folder.file(c.song);
    request.fromStep = c.fromStep;
    request.command = songtools::ExportRequest::S98;
    request.output = folder.file("song.s98");
    ASSERT_EQ(songtools::exportS98(request), 0);
    request.command = songtools::ExportRequest::Vgm;
    request.output = folder.file("song.vgm");
    ASSERT_EQ(songtools::exportVgm(request), 0);
    Log s98, vgm;
    readS98(exporttest::readBytes(folder.file("song.s98")), s98);
    readVgm(exporttest::readBytes(folder.file("song.vgm")), vgm);
    ASSERT_GT(vgm.writes.size(), 100u);
    EXPECT_EQ(s98.writes, vgm.writes);
    EXPECT_EQ(s98.length, vgm.length);
    const std::string name = std::string(c.song).substr(0, std::string(c.song).find('.'));
    EXPECT_EQ(s98.tag,
              "[S98]\xEF\xBB\xBFtitle=" + name + "\nsystem=NEC PC-9801\ns98by=tavri-export\n");
  }
}

// Waits of every size the data can hold: one sync, two, the first that
// takes a second byte of its count, a long one; writes at one moment; a
// title that would break the tag's lines loses its line ends.
TEST(S98Writer, WaitsOfEverySize) {
  songtools::VgmSong song;
  const uint32_t at[] = {0, 0, 1, 3, 3 + 129, 3 + 129 + 1'000'000};
  for (uint32_t sample : at) {
    song.writes.push_back({pc98::Time((sample * pc98::nanosecondsPerSecond + 44'099) / 44'100),
                           0x28, uint8_t(sample)});
  }
  song.length = song.writes.back().when + pc98::nanosecondsPerSecond;
  song.title = "A\nB";
  Log log;
  readS98(songtools::s98File(song), log);
  ASSERT_EQ(log.writes.size(), std::size(at));
  for (size_t i = 0; i < std::size(at); ++i) EXPECT_EQ(log.writes[i].at, at[i]) << i;
  EXPECT_EQ(log.length, at[std::size(at) - 1] + 44'100);
  EXPECT_EQ(log.tag.substr(0, 17), "[S98]\xEF\xBB\xBFtitle=AB\n");
}

}  // namespace
