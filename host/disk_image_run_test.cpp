// The editor on disk images, run as a user runs it: `tavri --headless
// --disk=IMAGE` with scripts of clicks, the image file looked at afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "machine/dos/testing/disk_images.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using namespace pc98::testing;
using pc98::TemporaryFolder;

const std::string kyokuichi = "\x8b\xc8\x88\xea.SDT";  // 曲一.SDT
// The first numbers, 150 and 121, differ so that row 1 of a text dump tells which song is loaded.
const std::vector<DiskFile> songs = {
    {"SONG.SDT", " 150   0   0\r\n    5   a    0   0    0   0    0   0    0   0    0   0    0   0    0   0\r\n"},
    {kyokuichi, " 121   0   0\r\n"},
};

// The list of the load and save commands: place k of text row 12.
std::string pick(int place) {
  // Places are 112 pixels apart, 14 columns of 8: place 0 is clicked at x = 140, place 1 at 252.
  // Row 12, counted from 1, covers y 176 to 191, and 184 is its middle.
  const int x = 140 + 112 * place;
  return "move " + std::to_string(x) + " 184\nwait 100\nclick " + std::to_string(x) + " 184\n";
}
const std::string loadCommand = "click 490 8\nwait 100\n";
const std::string saveCommand = "click 520 8\nwait 100\n";
const std::string confirm = "wait 100\nclick 300 300\nwait 100\n";
const std::string quit = "click 590 8\nwait 100\nclick 300 300\n";

// Runs in the work folder, so the script, the dumps and the image go by bare names, and returns
// the exit status the tests compare. The leading wait lets the editor start before the first
// click.
int runTavri(const TemporaryFolder& work, const std::string& script, const std::string& options) {
  work.write("script.txt", "wait 100\n" + script);
  return shell("cd '" + work.path() + "' && '" TAVRI_EXECUTABLE "' --headless --script=script.txt " +
               options + " >out.txt 2>err.txt");
}

// n counts from 1, as the screen's rows do: row(work, dump, 1) is the first line of the dump.
std::string row(const TemporaryFolder& work, const std::string& dump, int n) {
  std::istringstream in(work.read(dump));
  std::string line;
  for (int i = 0; i < n && std::getline(in, line);) ++i;
  return line;
}

TEST(DiskImageRuns, EverySongOfEveryFormatIsListedAndLoadedByClicks) {
  for (const DiskFormatInfo& format : DiskFormats) {
    SCOPED_TRACE(format.name);
    TemporaryFolder work;
    const std::string image = std::string("disk") + format.extension;
    writeBytes(work.file(image), makeDiskImage(format.format, songs));
    // The list is dumped while it is still open. The second song is loaded before the first, so
    // the 150 found at the end can only come from a load that replaced the 121.
    const std::string script = loadCommand + "text list.txt\n" + pick(1) + confirm +
                               "text loaded.txt\n" + loadCommand + pick(0) + confirm +
                               "text second.txt\n" + quit;
    ASSERT_EQ(runTavri(work, script, "--disk=" + image), 0) << work.read("err.txt");
    EXPECT_NE(row(work, "list.txt", 12).find("SONG.SDT      曲一.SDT"), std::string::npos)
        << row(work, "list.txt", 12);
    EXPECT_EQ(row(work, "loaded.txt", 1).substr(0, 8), "    121 ");
    EXPECT_NE(row(work, "loaded.txt", 1).find("【       曲一   】"), std::string::npos);
    EXPECT_EQ(row(work, "second.txt", 1).substr(0, 8), "    150 ");
  }
}

TEST(DiskImageRuns, AnImageThatCannotBeServedIsAMessageAndStatus2BeforeTheEditorStarts) {
  const std::vector<uint8_t> good = makeDiskImage(D88Of2hd, songs);
  // bytes become disk.img in every case; option is what the command line gets, and told is a piece
  // of the message expected in err.txt. In the "missing" case the option names another file, so
  // the empty disk.img plays no part.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* option;
    const char* told;
  } cases[] = {
      {"no image", std::vector<uint8_t>(4000, 'x'), "--disk=disk.img", "not a disk image"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100000), "--disk=disk.img",
       "cut short"},
      {"missing", {}, "--disk=none.img", "cannot open none.img"},
      {"no such folder", good, "--disk=disk.img:SONGS", "has no folder SONGS"},
      {"no partition 2", good, "--disk=disk.img --partition=2", "no partition 2"},
  };
  for (const Case& c : cases) {
    TemporaryFolder work;
    writeBytes(work.file("disk.img"), c.bytes);
    EXPECT_EQ(runTavri(work, "", c.option), 2) << c.what;
    EXPECT_NE(work.read("err.txt").find(std::string("tavri: ")), std::string::npos) << c.what;
    EXPECT_NE(work.read("err.txt").find(c.told), std::string::npos) << c.what << ": "
                                                                     << work.read("err.txt");
    EXPECT_EQ(work.read("out.txt"), "") << "the editor never ran: " << c.what;
  }
}

TEST(DiskImageRuns, ASaveOnAReadOnlyImageIsRefusedAndTheImageKeepsEveryByte) {
  for (DiskFormat format : {Raw2hd, D88Of2hd, Hdi}) {
    TemporaryFolder work;
    const std::vector<uint8_t> before = makeDiskImage(format, songs);
    writeBytes(work.file("disk.img"), before);
    // Without --disk-write the image is read-only. The song is loaded first, then saved at place
    // 1, since place 0 of the save list leads to a new name. The message is still up when
    // saved.txt is taken, hence one more click before quitting.
    const std::string script =
        loadCommand + pick(0) + confirm + saveCommand + pick(1) + confirm + "text saved.txt\n" +
        "click 300 300\nwait 100\n" + quit;
    ASSERT_EQ(runTavri(work, script, "--disk=disk.img"), 0) << work.read("err.txt");
    EXPECT_NE(row(work, "saved.txt", 13).find("ﾌｧｲﾙを保存できません"), std::string::npos)
        << row(work, "saved.txt", 13);
    EXPECT_EQ(readBytes(work.file("disk.img")), before) << format;
    // grep exits with 1 when nothing matches. The last dot of the pattern asks for one more
    // character, so disk.img itself does not count but a name such as disk.img.tmp would.
    EXPECT_EQ(shell("ls '" + work.path() + "' | grep -c disk.img. >/dev/null"), 1)
        << "no file left beside the image";
  }
}

// A note at step 0, saved through 新規 under the name TUNE.
const std::string writeTune = "click 540 380\nclick 60 50\n" + saveCommand + pick(0) +
                              "wait 100\ntype TUNE\nkey RETURN\n" + confirm + quit;

// The same clicks are run once on a plain folder, and the TUNE.SDT they leave there is the
// reference. Each image must then hold exactly those bytes under that name, with SONG.SDT beside
// it unchanged.
TEST(DiskImageRuns, ASaveWithDiskWriteGoesIntoTheImageAsIntoAFolder) {
  TemporaryFolder plain;
  plain.write("新規.SDT", " 120   0   0\r\n");
  ASSERT_EQ(runTavri(plain, writeTune, ""), 0) << plain.read("err.txt");
  const std::string expected = plain.read("TUNE.SDT");
  ASSERT_FALSE(expected.empty());
  for (DiskFormat format : {Raw2hd, Hdi, Nhd}) {
    TemporaryFolder work;
    writeBytes(work.file("disk.img"), makeDiskImage(format, songs));
    ASSERT_EQ(runTavri(work, writeTune, "--disk=disk.img --disk-write"), 0) << work.read("err.txt");
    EXPECT_EQ(mcopyRead(work.file("disk.img"), volumeOffset(format), "TUNE.SDT"), expected)
        << format;
    EXPECT_EQ(mcopyRead(work.file("disk.img"), volumeOffset(format), "SONG.SDT"), songs[0].bytes);
  }
}

// The save's temporary file in an image, named by DOS's unique-name
// service: eight hex digits and no extension. "" when there is none.
std::string temporaryFileOf(const TemporaryFolder& work, const std::string& image, uint64_t offset) {
  // mtools takes the byte where the file system starts as a suffix to the image's name; an image
  // that is all file system, offset 0, needs none.
  const std::string at = offset ? "@@" + std::to_string(offset) : "";
  shell("MTOOLS_SKIP_CHECK=1 mdir -b -i '" + work.file(image) + at + "' :: >'" +
        work.file("names.txt") + "' 2>/dev/null");
  std::istringstream names(work.read("names.txt"));
  for (std::string line; std::getline(names, line);) {
    // mdir -b prints one full path to a line, and only the part after the last slash is the name.
    // With no slash, npos + 1 wraps to 0 and the whole line is kept.
    const std::string name = line.substr(line.find_last_of('/') + 1);
    // Length alone would not do: TUNE.SDT has eight characters too, but T is no hex digit. A name
    // like 5C3A01F2 passes.
    if (name.size() == 8 && name.find_first_not_of("0123456789ABCDEF") == std::string::npos) {
      return mcopyRead(work.file(image), offset, name);
    }
  }
  return "";
}

// A save may be cut off at any moment, so this kills the editor at 24 points of a run and looks at
// the image each time. It must be byte for byte the old one, or a sound file system that holds the
// whole new song.
TEST(DiskImageRuns, AKillDuringADiskWriteSaveLeavesTheOldImageOrTheWholeNewOne) {
  TemporaryFolder work;
  const std::vector<uint8_t> before = makeDiskImage(Hdi, songs);
  work.write("script.txt", "wait 100\n" + writeTune);
  // Made in a folder of its own, so that the reference file does not land beside the image under
  // test.
  const std::string expected = [] {
    TemporaryFolder plain;
    plain.write("新規.SDT", " 120   0   0\r\n");
    runTavri(plain, writeTune, "");
    return plain.read("TUNE.SDT");
  }();
  // How long a whole run takes, then kills spread over it.
  writeBytes(work.file("disk.hdi"), before);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(runTavri(work, writeTune, "--disk=disk.hdi --disk-write"), 0);
  const auto whole = std::chrono::steady_clock::now() - start;
  int old = 0, saved = 0;
  for (int k = 1; k <= 24; ++k) {
    // Each round starts from the untouched image; otherwise a save from an earlier round would
    // pass for one of this round.
    writeBytes(work.file("disk.hdi"), before);
    const pid_t child = fork();
    if (child == 0) {
      // In the child, failures leave through _exit, which runs none of the exit handlers and
      // flushes none of the buffers copied from the test process.
      if (chdir(work.path().c_str()) != 0 || !freopen("/dev/null", "w", stdout)) _exit(127);
      execl(TAVRI_EXECUTABLE, "tavri", "--headless", "--script=script.txt", "--disk=disk.hdi",
            "--disk-write", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The kills fall at 1/25 to 24/25 of the measured time: for a run of 2.5 s, at 0.1 s, 0.2 s
    // and so on up to 2.4 s.
    std::this_thread::sleep_for(whole * k / 25);
    kill(child, SIGKILL);
    // Waiting makes sure the child is gone before the image is read. A child that ended by itself
    // keeps its process number until here, so the kill cannot hit another process.
    waitpid(child, nullptr, 0);
    const std::vector<uint8_t> after = readBytes(work.file("disk.hdi"));
    if (after == before) {
      ++old;
      continue;
    }
    // A whole file system: the song under its name, or, killed between the
    // temporary file's commit and its rename, under the temporary name DOS
    // made unique.
    ++saved;
    const std::string tune = mcopyRead(work.file("disk.hdi"), volumeOffset(Hdi), "TUNE.SDT");
    const std::string temporary = temporaryFileOf(work, "disk.hdi", volumeOffset(Hdi));
    EXPECT_TRUE(tune == expected || (tune.empty() && temporary == expected)) << k;
    // fsck.fat expects the file system at the start of its file, so what precedes the volume in
    // the image is cut off. With -n it only checks and changes nothing.
    writeBytes(work.file("volume"),
               std::vector<uint8_t>(after.begin() + long(volumeOffset(Hdi)), after.end()));
    EXPECT_EQ(shell("fsck.fat -n '" + work.file("volume") + "' >/dev/null 2>&1"), 0) << k;
  }
  // Timing decides how the runs divide, so the counts are printed and not checked.
  std::printf("killed runs: %d left the old image, %d the saved one\n", old, saved);
}

}  // namespace
