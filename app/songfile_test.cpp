#include "app/songfile.hpp"

#include <gtest/gtest.h>

#include <string>

#include "app/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using pc98::RecordingMachine;
using pc98::TemporaryFolder;

class SongFile : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    ASSERT_TRUE(scoreCreate());
  }
  void TearDown() override { scoreRelease(); }

  int16_t read(const std::string& bytes, SongHeader& header) {
    folder_.write("SONG.SDT", bytes);
    return songFileRead("SONG.SDT", score.code, score.place, header);
  }
  std::string write(const SongHeader& header) {
    EXPECT_EQ(songFileWrite("OUT.SDT", score.code, score.place, header), 0);
    return folder_.read("OUT.SDT");
  }

  TemporaryFolder folder_;
  RecordingMachine machine_{folder_.path()};
};

const std::string emptyStep = "    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";

TEST_F(SongFile, EmptySongIsTheHeaderLineAlone) {
  EXPECT_EQ(write(SongHeader{}), " 120   0   0\r\n");
}

TEST_F(SongFile, StepsUpToTheLastUsedOneAreWritten) {
  score.code[100][1] = 0x1005;
  score.place[100][1] = 0x8a;
  const SongHeader header{96, 9, 127};
  std::string expected = "  96   9 127\r\n";
  for (int i = 0; i < 100; ++i) expected += emptyStep;
  expected += "    0  0 1005 8a    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  const std::string written = write(header);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(emptyStep.size(), 66u);  // 64 characters and CR LF
}

TEST_F(SongFile, ReadingTakesTheNumbersAsAStream) {
  // One symbol in step 0 slot 0 and one in step 1 slot 2, written four ways.
  const std::string layouts[] = {
      " 100   3  41\r\n    5  e    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
      "    0  0    0  0   17 8a\r\n",
      "100 3 41 5 e 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 17 8a",
      "100\n3\n41\n5\ne\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n17\n8A\n",
      " 100   3  41\r\n    5  E    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
      "    0  0    0  0   17 8A",
  };
  for (const auto& bytes : layouts) {
    SongHeader header;
    ASSERT_EQ(read(bytes, header), 0);
    EXPECT_EQ(header.tempo, 100);
    EXPECT_EQ(header.channel, 3);
    EXPECT_EQ(header.voice, 41);
    EXPECT_EQ(score.code[0][0], 5);
    EXPECT_EQ(score.place[0][0], 0x0e);
    EXPECT_EQ(score.code[1][2], 0x17);
    EXPECT_EQ(score.place[1][2], 0x8a);
    EXPECT_EQ(songLength(), 2);
  }
}

TEST_F(SongFile, HeaderValuesAreClampedToTheControlsRanges) {
  struct Case {
    const char* header;
    int tempo, channel, voice;
  } cases[] = {
      {"   0  99 999", 16, 15, 127},
      {"9999  -1  -5", 208, 0, 0},
      {" 208  15 127", 208, 15, 127},
      {"  16   0   0", 16, 0, 0},
  };
  for (const auto& c : cases) {
    SongHeader header;
    ASSERT_EQ(read(c.header, header), 0);
    EXPECT_EQ(header.tempo, c.tempo) << c.header;
    EXPECT_EQ(header.channel, c.channel) << c.header;
    EXPECT_EQ(header.voice, c.voice) << c.header;
  }
}

TEST_F(SongFile, ReadingStopsAtTheEndOrAtAFieldThatIsNoNumber) {
  SongHeader header;
  // The file ends after a code: it keeps its value, with place 0.
  ASSERT_EQ(read(" 120   0   0\r\n    5  e    7", header), 0);
  EXPECT_EQ(score.code[0][1], 7);
  EXPECT_EQ(score.place[0][1], 0);
  // Junk ends reading where it stands; what came before is kept.
  ASSERT_EQ(read(" 120   0   0\r\n    5  e  zz  3 9", header), 0);
  EXPECT_EQ(score.code[0][0], 5);
  EXPECT_EQ(songLength(), 1);
  // A file that ends before the first number keeps the header.
  SongHeader kept{77, 4, 5};
  ASSERT_EQ(read("  \r\n", kept), 0);
  EXPECT_EQ(kept.tempo, 77);
  EXPECT_EQ(kept.channel, 4);
  EXPECT_EQ(songLength(), 0);
}

TEST_F(SongFile, FieldWidthsSplitOverlongNumbers) {
  SongHeader header;
  // "12345" is tempo 1234 (clamped) then channel 5; a code of five digits
  // is four digits and a place byte.
  ASSERT_EQ(read("12345 2 12345", header), 0);
  EXPECT_EQ(header.tempo, 208);
  EXPECT_EQ(header.channel, 5);
  EXPECT_EQ(header.voice, 2);
  EXPECT_EQ(score.code[0][0], 0x1234);
  EXPECT_EQ(score.place[0][0], 5);
}

TEST_F(SongFile, MoreThan1920StepLinesAreReadUpToTheLastStep) {
  std::string bytes = " 120   0   0\r\n";
  const std::string used = "    1  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  for (int i = 0; i < 2000; ++i) bytes += used;
  SongHeader header;
  ASSERT_EQ(read(bytes, header), 0);
  EXPECT_EQ(songLength(), 1920);
  EXPECT_EQ(score.code[1919][0], 1);
}

TEST_F(SongFile, MissingFileClearsTheArraysAndKeepsTheHeader) {
  score.code[5][5] = 9;
  SongHeader header{90, 1, 2};
  EXPECT_EQ(songFileRead("NONE.SDT", score.code, score.place, header), -1);
  EXPECT_EQ(songLength(), 0);
  EXPECT_EQ(header.tempo, 90);
}

TEST_F(SongFile, ARoundTripLeavesTheFileByteIdentical) {
  // Every field at its widest, bit 15 set, values the editor never writes.
  std::string bytes = " 208  15 127\r\n";
  bytes += " ffff ff 801f 9f    0  0   1f  e    0  0 1005  a    0  0   16 16\r\n";
  bytes += emptyStep;
  bytes += "    1  0    2 20    3 40    4 60    5 80    6 a0    7 c0    8 e0\r\n";
  SongHeader header;
  ASSERT_EQ(read(bytes, header), 0);
  EXPECT_EQ(score.code[0][0], 0xffff);
  EXPECT_EQ(score.code[0][1], 0x801f);
  EXPECT_EQ(write(header), bytes);
}

TEST_F(SongFile, AFailedWriteLeavesTheOldFileAsItWas) {
  const std::string old = " 100   1   2\r\n" + emptyStep;
  folder_.write("OUT.SDT", old);
  score.code[0][0] = 5;
  for (pc98::DosFault fault : {pc98::DosFaultCreate, pc98::DosFaultWrite, pc98::DosFaultCommit,
                               pc98::DosFaultClose, pc98::DosFaultRename}) {
    machine_.dos->injectFault(fault);
    EXPECT_EQ(songFileWrite("OUT.SDT", score.code, score.place, SongHeader{}), -1) << fault;
    machine_.dos->clearFaults();
    EXPECT_EQ(folder_.read("OUT.SDT"), old) << fault;
  }
  // A full disk: the writes come up short.
  machine_.dos->limitWrittenBytes(20);
  EXPECT_EQ(songFileWrite("OUT.SDT", score.code, score.place, SongHeader{}), -1);
  machine_.dos->clearFaults();
  EXPECT_EQ(folder_.read("OUT.SDT"), old);
  // No temporary file is left behind.
  EXPECT_EQ(machine_.dosOpen(songFileTemporaryName, pc98::DosOpenRead), -1);
}

}  // namespace
