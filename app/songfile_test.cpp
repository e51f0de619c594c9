#include "app/songfile.hpp"
#include "score/song.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using pc98::RecordingMachine;
using pc98::TemporaryFolder;

// A folder on a file system of its own, a few pages large: a tmpfs
// mounted in a mount namespace of the test's own (a user namespace too
// when the test is not privileged), so that nothing outside the test
// process sees it. mounted() is false where neither can be had.
class SmallDisk {
 public:
  explicit SmallDisk(int kilobytes) {
    if (!privateMounts()) return;
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(folder_.path().c_str());
  }
  bool mounted() const { return mounted_; }
  const TemporaryFolder& folder() const { return folder_; }

 private:
  static bool writeFile(const char* path, const std::string& text) {
    std::ofstream f(path);
    return bool(f << text << std::flush);
  }
  static bool privateMounts() {
    static const bool done = [] {
      const unsigned uid = getuid(), gid = getgid();
      if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeFile("/proc/self/setgroups", "deny");
        if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
          return false;
        }
      }
      return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return done;
  }

  TemporaryFolder folder_;
  bool mounted_ = false;
};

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

const std::string emptyStep =
    "    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";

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
  const std::string zeros = " 0 0 0 0 0 0 0 0 0 0";  // slots 3..7 of step 1
  const std::string layouts[] = {
      " 100   3  41\r\n    5  e    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
      "    0  0    0  0   17 8a    0  0    0  0    0  0    0  0    0  0\r\n",
      "100 3 41 5 e 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 17 8a" + zeros,
      "100\n3\n41\n5\ne\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n17\n8A\n" + zeros,
      " 100   3  41\r\n    5  E    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
      "    0  0    0  0   17 8A" +
          zeros,
  };
  for (const auto& bytes : layouts) {
    SongHeader header;
    ASSERT_EQ(read(bytes, header), SongFileWhole);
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
  ASSERT_EQ(read(" 120   0   0\r\n    5  e    7", header), SongFileDamaged);
  EXPECT_EQ(score.code[0][1], 7);
  EXPECT_EQ(score.place[0][1], 0);
  // Junk ends reading where it stands; what came before is kept.
  ASSERT_EQ(read(" 120   0   0\r\n    5  e  zz  3 9", header), SongFileDamaged);
  EXPECT_EQ(score.code[0][0], 5);
  EXPECT_EQ(songLength(), 1);
  // A file that ends before the first number keeps the header; it is
  // damaged, as every song file holds its header line.
  SongHeader kept{77, 4, 5};
  ASSERT_EQ(read("  \r\n", kept), SongFileDamaged);
  EXPECT_EQ(kept.tempo, 77);
  EXPECT_EQ(kept.channel, 4);
  EXPECT_EQ(songLength(), 0);
}

TEST_F(SongFile, FieldWidthsSplitOverlongNumbers) {
  SongHeader header;
  // "12345" is tempo 1234 (clamped) then channel 5; a code of five digits
  // is four digits and a place byte.
  ASSERT_EQ(read("12345 2 12345", header), SongFileDamaged);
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
  ASSERT_EQ(read(bytes, header), SongFileTooLong);
  EXPECT_EQ(songLength(), 1920);
  EXPECT_EQ(score.code[1919][0], 1);
}

// Files the editor never writes: each reads as far as it can be read, says
// what it found, and holds nothing but what it says.
TEST_F(SongFile, DamagedFilesAreReadUpToTheDamageAndSaySo) {
  const std::string head = " 120   0   0\r\n";
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 73 + 11) % 256);
  std::string tenMegabytes = head;
  const std::string used = "    5  e    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  while (tenMegabytes.size() < 10u << 20) tenMegabytes += used;
  struct Case {
    const char* what;
    std::string bytes;
    int16_t result;
    int length;  // songLength afterwards
    std::function<void(const SongHeader&)> holds;
  };
  const Case cases[] = {
      {"huge numbers in the header", "99999 9999999 99999\r\n", SongFileDamaged, 1,
       [](const SongHeader& h) {
         EXPECT_EQ(h.tempo, 208);
         EXPECT_EQ(h.channel, 9);
       }},
      // Split at its width, the code makes up the step's sixteen fields:
      // only its length tells the damage.
      {"a huge code", head + " 1ffff    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n",
       SongFileDamaged, 1,
       [](const SongHeader&) {
         EXPECT_EQ(score.code[0][0], 0x1fff);
         EXPECT_EQ(score.place[0][0], 0xf);
       }},
      {"negative numbers in the header", " -50  -3 -99\r\n", SongFileWhole, 0,
       [](const SongHeader& h) {
         EXPECT_EQ(h.tempo, 16);
         EXPECT_EQ(h.channel, 0);
         EXPECT_EQ(h.voice, 0);
       }},
      {"a negative code", head + "    5  e   -5  e", SongFileDamaged, 1,
       [](const SongHeader&) { EXPECT_EQ(score.code[0][1], 0); }},
      {"positions 29 to 31, keys above 14, kinds 24 to 29, bit 15",
       head + "    5 1d  10a 3e  208 ff   1f 1f   1f ff   18  3   1d 1c 8005  e\r\n", SongFileWhole,
       1,
       [](const SongHeader&) {
         const uint16_t codes[] = {5, 0x10a, 0x208, 0x1f, 0x1f, 0x18, 0x1d, 0x8005};
         const uint8_t places[] = {0x1d, 0x3e, 0xff, 0x1f, 0xff, 3, 0x1c, 0xe};
         for (int i = 0; i < slotsPerStep; ++i) {
           EXPECT_EQ(score.code[0][i], codes[i]) << i;
           EXPECT_EQ(score.place[0][i], places[i]) << i;
         }
       }},
      {"junk", head + "    5  e  zz  3    7  c", SongFileDamaged, 1,
       [](const SongHeader&) { EXPECT_EQ(score.code[0][1], 0); }},
      {"a truncated line", head + used + "    5  e    7  c    0", SongFileDamaged, 2,
       [](const SongHeader&) {
         EXPECT_EQ(score.code[1][1], 7);
         EXPECT_EQ(score.place[1][1], 0xc);
       }},
      {"a truncated header", "  96   3", SongFileDamaged, 0,
       [](const SongHeader& h) {
         EXPECT_EQ(h.tempo, 96);
         EXPECT_EQ(h.channel, 3);
         EXPECT_EQ(h.voice, 7);
       }},
      {"a binary file", binary, SongFileDamaged, 0,
       [](const SongHeader& h) { EXPECT_EQ(h.tempo, 100); }},
      {"a file of 10 MB", tenMegabytes, SongFileTooLong, 1920,
       [](const SongHeader&) { EXPECT_EQ(score.code[1919][0], 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    score.code[1900][3] = 0x77;  // from the song before: never kept
    SongHeader header{100, 5, 7};
    EXPECT_EQ(read(c.bytes, header), c.result);
    EXPECT_EQ(songLength(), c.length);
    EXPECT_GE(header.tempo, tempoMinimum);
    EXPECT_LE(header.tempo, tempoMaximum);
    c.holds(header);
  }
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
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder_.path())) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"OUT.SDT"});
}

// A save that stops anywhere: cut short at every byte of the file (a disk
// that fills up there) or with any of its writes refused. Each time the
// old file stays byte for byte, or stays absent, and nothing else is left.
TEST_F(SongFile, ASaveStoppedAtAnyPointKeepsWhatWasThere) {
  score.code[0][0] = 0x1005;
  score.place[0][0] = 0x8e;
  score.code[2][7] = 0x1f;
  score.place[2][7] = 3;
  const SongHeader header{96, 9, 41};
  const std::string whole = write(header);  // the header line and three steps
  struct Stop {
    std::string what;
    std::function<void(pc98::Dos&)> apply;
  };
  std::vector<Stop> stops;
  for (size_t n = 0; n < whole.size(); ++n) {
    stops.push_back({"disk full after " + std::to_string(n) + " bytes",
                     [n](pc98::Dos& d) { d.limitWrittenBytes(long(n)); }});
  }
  for (int w = 1; w <= 4; ++w) {
    stops.push_back({"write " + std::to_string(w) + " refused",
                     [w](pc98::Dos& d) { d.injectFault(pc98::DosFaultWrite, w); }});
  }
  auto filesLeft = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  };
  const std::string old = " 100   1   2\r\n" + emptyStep;
  for (bool overOld : {true, false}) {
    for (const Stop& stop : stops) {
      SCOPED_TRACE(std::string(overOld ? "over a file: " : "a new file: ") + stop.what);
      std::remove(folder_.file("OUT.SDT").c_str());
      if (overOld) folder_.write("OUT.SDT", old);
      stop.apply(*machine_.dos);
      EXPECT_EQ(songFileWrite("OUT.SDT", score.code, score.place, header), -1);
      machine_.dos->clearFaults();
      if (overOld) {
        EXPECT_EQ(folder_.read("OUT.SDT"), old);
        EXPECT_EQ(filesLeft(), std::vector<std::string>{"OUT.SDT"});
      } else {
        EXPECT_EQ(filesLeft(), std::vector<std::string>{});
      }
    }
  }
  // Room for exactly the file is enough.
  machine_.dos->limitWrittenBytes(long(whole.size()));
  EXPECT_EQ(songFileWrite("OUT.SDT", score.code, score.place, header), 0);
  EXPECT_EQ(folder_.read("OUT.SDT"), whole);
}

// A disk that really fills up: the old song stays byte for byte when the
// new one does not fit, and the space the attempt took is given back.
TEST(SongFileOnAFullDisk, TheOldFileStays) {
  SmallDisk disk(16);
  if (!disk.mounted()) GTEST_SKIP() << "no file system of its own can be mounted here";
  RecordingMachine machine(disk.folder().path());
  attachMachine(&machine);
  ASSERT_TRUE(scoreCreate());
  const std::string old = " 100   1   2\r\n" + emptyStep;
  disk.folder().write("OLD.SDT", old);
  for (int step = 0; step < scoreCapacity; ++step) score.code[step][0] = 5;  // 127 KB to write
  EXPECT_EQ(songFileWrite("OLD.SDT", score.code, score.place, SongHeader{}), -1);
  EXPECT_EQ(disk.folder().read("OLD.SDT"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.folder().path()),
                          std::filesystem::directory_iterator()),
            1);  // the old song alone: nothing left beside it
  // A song that fits is saved over it.
  clearScore();
  score.code[0][0] = 5;
  EXPECT_EQ(songFileWrite("OLD.SDT", score.code, score.place, SongHeader{}), 0);
  EXPECT_EQ(disk.folder().read("OLD.SDT"),
            " 120   0   0\r\n    5  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n");
  scoreRelease();
}

}  // namespace
