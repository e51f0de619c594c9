// The editor on disk images, run as a user runs it: `tavri --headless
// --disk=IMAGE` with scripts of clicks, the image file looked at afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "machine/dos/image_folder.hpp"
#include "machine/dos/testing/disk_images.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using namespace pc98::testing;
using pc98::TemporaryFolder;

const std::string kyokuichi = "\x8b\xc8\x88\xea.SDT";  // 曲一.SDT
// The first number of each song, 150 or 121, is what the tests look for on the screen to tell
// which one is loaded.
const std::vector<DiskFile> songs = {
    {"SONG.SDT",
     " 150   0   0\r\n    5   a    0   0    0   0    0   0    0   0    0   0    0   0    0   0\r\n"},
    {kyokuichi, " 121   0   0\r\n"},
};

// The list of the load and save commands: place k of text row 12.
std::string pick(int place) {
  // Place 0 is clicked at x = 140 and place 1 at x = 252. The pointer is moved there and given
  // time before the click.
  const int x = 140 + 112 * place;
  return "move " + std::to_string(x) + " 184\nwait 100\nclick " + std::to_string(x) + " 184\n";
}
const std::string loadCommand = "click 490 8\nwait 100\n";
const std::string saveCommand = "click 520 8\nwait 100\n";
const std::string confirm = "wait 100\nclick 300 300\nwait 100\n";
const std::string quit = "click 590 8\nwait 100\nclick 300 300\n";

// Runs the editor in the work folder through the shell and gives its exit status. The script
// starts with a wait before its first click. script.txt, out.txt and err.txt are replaced by the
// next run in the same folder, so a test has to look at them in between.
int runTavri(const TemporaryFolder& work, const std::string& script, const std::string& options) {
  work.write("script.txt", "wait 100\n" + script);
  return shell("cd '" + work.path() +
               "' && '" TAVRI_EXECUTABLE "' --headless --script=script.txt " + options +
               " >out.txt 2>err.txt");
}

// Gives line n of a text dump the script wrote, counted from 1.
std::string row(const TemporaryFolder& work, const std::string& dump, int n) {
  std::istringstream in(work.read(dump));
  std::string line;
  // The count is tested before getline, so reading stops with line n still in `line`.
  for (int i = 0; i < n && std::getline(in, line);) ++i;
  return line;
}

// Place 1 is loaded first and place 0 after it, so the second dump also shows that a load replaces
// the song before it: row 1 goes from 121 to 150.
TEST(DiskImageRuns, EverySongOfEveryFormatIsListedAndLoadedByClicks) {
  for (const DiskFormatInfo& format : DiskFormats) {
    SCOPED_TRACE(format.name);
    TemporaryFolder work;
    const std::string image = std::string("disk") + format.extension;
    writeBytes(work.file(image), makeDiskImage(format.format, songs));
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

// Covers refusals at the start of a run: bytes that are no image, an image cut off after 100000
// bytes, a missing file, a missing folder and a missing partition. In the missing-file case an
// empty disk.img is written but not named by the option.
TEST(DiskImageRuns, AnImageThatCannotBeServedIsAMessageAndStatus2BeforeTheEditorStarts) {
  const std::vector<uint8_t> good = makeDiskImage(D88Of2hd, songs);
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
    EXPECT_NE(work.read("err.txt").find(c.told), std::string::npos)
        << c.what << ": " << work.read("err.txt");
    // Standard output has to stay empty, with the message on standard error alone.
    EXPECT_EQ(work.read("out.txt"), "") << "the editor never ran: " << c.what;
  }
}

// Runs without --disk-write: a song is loaded, a save over the other place is tried, and the
// screen is dumped while the refusal shows. The extra click after the dump clears that message so
// that quit is reached.
TEST(DiskImageRuns, ASaveOnAReadOnlyImageIsRefusedAndTheImageKeepsEveryByte) {
  for (DiskFormat format : {Raw2hd, D88Of2hd, Hdi}) {
    TemporaryFolder work;
    const std::vector<uint8_t> before = makeDiskImage(format, songs);
    writeBytes(work.file("disk.img"), before);
    const std::string script = loadCommand + pick(0) + confirm + saveCommand + pick(1) + confirm +
                               "text saved.txt\n" + "click 300 300\nwait 100\n" + quit;
    // A refused save is no failure of the run, so the status is still 0.
    ASSERT_EQ(runTavri(work, script, "--disk=disk.img"), 0) << work.read("err.txt");
    EXPECT_NE(row(work, "saved.txt", 13).find("ﾌｧｲﾙを保存できません"), std::string::npos)
        << row(work, "saved.txt", 13);
    EXPECT_EQ(readBytes(work.file("disk.img")), before) << format;
    // grep ends with status 1 when no line matches. The last '.' of the pattern stands for one
    // more character, so disk.img itself does not match but a longer name such as disk.img.x does.
    EXPECT_EQ(shell("ls '" + work.path() + "' | grep -c disk.img. >/dev/null"), 1)
        << "no file left beside the image";
  }
}

// A note at step 0, saved through 新規 under the name TUNE.
const std::string writeTune = "click 540 380\nclick 60 50\n" + saveCommand + pick(0) +
                              "wait 100\ntype TUNE\nkey RETURN\n" + confirm + quit;

// The same script runs once in a plain folder and once on each image, and the two saved files must
// be equal byte for byte. The expected song is thus whatever the editor writes, not a copy kept in
// the test.
TEST(DiskImageRuns, ASaveWithDiskWriteGoesIntoTheImageAsIntoAFolder) {
  TemporaryFolder plain;
  plain.write("新規.SDT", " 120   0   0\r\n");
  ASSERT_EQ(runTavri(plain, writeTune, ""), 0) << plain.read("err.txt");
  const std::string expected = plain.read("TUNE.SDT");
  // Without this, a save that wrote nothing in both places would pass as equal.
  ASSERT_FALSE(expected.empty());
  for (DiskFormat format : {Raw2hd, Hdi, Nhd}) {
    TemporaryFolder work;
    writeBytes(work.file("disk.img"), makeDiskImage(format, songs));
    ASSERT_EQ(runTavri(work, writeTune, "--disk=disk.img --disk-write"), 0) << work.read("err.txt");
    EXPECT_EQ(mcopyRead(work.file("disk.img"), volumeOffset(format), "TUNE.SDT"), expected)
        << format;
    // The song next to the new one must come through the save unchanged.
    EXPECT_EQ(mcopyRead(work.file("disk.img"), volumeOffset(format), "SONG.SDT"), songs[0].bytes);
  }
}

// The songs of an image as the program's own reader finds them, name to
// bytes; empty when the image cannot be served.
std::map<std::string, std::string> songsOf(const std::string& image) {
  std::string error;
  auto folder = pc98::ImageFolder::open(pc98::DiskLocation{image, "", 0, false}, error);
  std::map<std::string, std::string> found;
  if (!folder) {
    // Marks the test as failed but lets it go on, since this function returns a value and cannot
    // use a fatal assertion.
    ADD_FAILURE() << error;
    return found;
  }
  for (const pc98::DosEntry& e : folder->list()) {
    std::string bytes;
    // A listed song that cannot be opened is kept with empty bytes, so it shows up as a difference
    // instead of vanishing from the map.
    if (auto f = folder->open(e.sjisName, 0)) {
      char buffer[4096];
      for (int n; (n = f->read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    }
    found[e.sjisName] = bytes;
  }
  return found;
}

// The FAT volume of a raw or hard-disk image checked by fsck.fat.
void expectFsckClean(const TemporaryFolder& work, const std::string& image, uint64_t offset) {
  // fsck.fat expects the volume at the start of its file, so the bytes from `offset` on are copied
  // out first. With -n it only checks the copy and repairs nothing; status 0 means it found no
  // errors.
  const std::vector<uint8_t> bytes = readBytes(work.file(image));
  writeBytes(work.file("volume"), std::vector<uint8_t>(bytes.begin() + long(offset), bytes.end()));
  EXPECT_EQ(
      shell("fsck.fat -n '" + work.file("volume") + "' >'" + work.file("fsck.txt") + "' 2>&1"), 0)
      << work.read("fsck.txt");
}

// A note at step 0, saved through 新規 under `name`.
std::string writeSong(const std::string& name) {
  // The same steps as writeTune with the name left open, so that two editors can save different
  // songs.
  return "click 540 380\nclick 60 50\n" + saveCommand + pick(0) + "wait 100\ntype " + name +
         "\nkey RETURN\n" + confirm + quit;
}

// Starts a program in `folder` with its output into files there; its pid.
pid_t start(const std::string& folder, const std::string& out, std::vector<std::string> args) {
  std::fflush(stdout);  // nothing of ours is written twice through the child
  const pid_t child = fork();
  if (child == 0) {
    // args was taken by value, so these strings are writable and stay alive until execv replaces
    // the process.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The change of folder happens in the child alone, which lets several programs run at once
    // without moving the test. It comes before the files are opened, so a relative name in `out`
    // lands in that folder.
    if (chdir(folder.c_str()) != 0 || !freopen(out.c_str(), "w", stdout) ||
        !freopen((out + ".err").c_str(), "w", stderr)) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    // execv returns only on failure. _exit leaves without running the exit handlers and buffers
    // inherited from the test process.
    _exit(127);
  }
  return child;
}

// Waits for the child and gives its exit status, or -1 when a signal ended it, so a crash cannot
// be taken for a status of 0.
int finish(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bytes a save of writeTune gives in a plain folder, used as the reference for saves into
// images.
std::string expectedSong() {
  TemporaryFolder plain;
  plain.write("新規.SDT", " 120   0   0\r\n");
  EXPECT_EQ(runTavri(plain, writeTune, ""), 0) << plain.read("err.txt");
  return plain.read("TUNE.SDT");
}

// One undisturbed run is timed up to the moment the image is replaced; later runs are then killed
// at moments spread around that time. After each kill the image must hold the old songs, with
// TUNE.SDT either absent or complete.
TEST(DiskImageRuns, AKillDuringADiskWriteSaveLeavesTheOldSongOrTheNewOneAndNothingElse) {
  const std::string expected = expectedSong();
  for (DiskFormat format : {Raw2hd, D88Of2hd}) {
    SCOPED_TRACE(format);
    TemporaryFolder work;
    const std::vector<uint8_t> before = makeDiskImage(format, songs);
    writeBytes(work.file("disk.img"), before);
    // Taken through the same reader as the later checks, so both maps are built the same way.
    const std::map<std::string, std::string> old = songsOf(work.file("disk.img"));
    work.write("script.txt", "wait 100\n" + writeTune);
    const std::vector<std::string> run = {TAVRI_EXECUTABLE, "--headless", "--script=script.txt",
                                          "--disk=disk.img", "--disk-write"};
    // When a whole run replaces the image, then kills spread around that
    // moment, from well before to well after.
    struct stat was, now;
    ASSERT_EQ(stat(work.file("disk.img").c_str(), &was), 0);
    const auto begun = std::chrono::steady_clock::now();
    const pid_t timed = start(work.path(), "/dev/null", run);
    // A save puts a new file under the image's name, which shows as a changed inode number.
    // Checking each 200 microseconds fixes the moment closely enough for the kills below.
    while (stat(work.file("disk.img").c_str(), &now) == 0 && now.st_ino == was.st_ino) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto replaced = std::chrono::steady_clock::now() - begun;
    ASSERT_EQ(finish(timed), 0);
    int kept = 0, saved = 0;
    for (int k = 0; k < 24; ++k) {
      // Each round starts from the original image, but the work folder stays the same, so files
      // left beside the image by killed runs collect for the last check.
      writeBytes(work.file("disk.img"), before);
      const pid_t child = start(work.path(), "/dev/null", run);
      // The percentage runs from 70 at k = 0 over 98 at k = 11 to 130 at k = 23. With a
      // replacement after 200 ms, the kills fall between 140 and 260 ms.
      std::this_thread::sleep_for(replaced * (70 + 60 * k / 23) / 100);
      // A run that has already ended is not yet waited for, so its pid still belongs to it and the
      // kill does no harm.
      kill(child, SIGKILL);
      // The image is read only after the child is gone; until then it could still change.
      waitpid(child, nullptr, 0);
      // The old songs, and the new one whole or not at all: no temporary
      // file of the save, nothing else changed.
      std::map<std::string, std::string> found = songsOf(work.file("disk.img"));
      const auto tune = found.find("TUNE.SDT");
      if (tune == found.end()) {
        ++kept;
      } else {
        ++saved;
        EXPECT_EQ(tune->second, expected) << k;
        // With the new song taken out, what remains must match the old songs exactly.
        found.erase(tune);
      }
      EXPECT_EQ(found, old) << k;
      // Only the raw image has its volume as plain bytes from offset 0, which is what
      // expectFsckClean cuts out.
      if (format == Raw2hd) expectFsckClean(work, "disk.img", 0);
    }
    // The split is printed and not tested, because it depends on the timing of the machine.
    std::printf("killed runs: %d left the old song, %d the saved one\n", kept, saved);
    // The next save removes what a write-out killed midway left beside.
    writeBytes(work.file("disk.img"), before);
    ASSERT_EQ(runTavri(work, writeTune, "--disk=disk.img --disk-write"), 0);
    // ls -a also lists names that begin with a dot. Status 1 from grep means that nothing matched.
    EXPECT_EQ(shell("ls -a '" + work.path() + "' | grep -q 'disk.img.'"), 1)
        << "no file left beside the image";
  }
}

// Four programs write to one image at the same time, and none may lose what another saved. A
// program that wrote back its early copy of the whole image would drop the songs added since.
TEST(DiskImageRuns, TwoEditorsAndTwoImportsAtOnceKeepEverySong) {
  TemporaryFolder work;
  work.write("SONG.SDT", songs[0].bytes);
  // Makes the MIDI file the two imports read, by exporting a song the test already has.
  ASSERT_EQ(shell("cd '" + work.path() +
                  "' && '" TAVRI_EXPORT_EXECUTABLE "' midi SONG.SDT song.mid >/dev/null 2>&1"),
            0);
  work.write("a.txt", "wait 100\n" + writeSong("TUNEA"));
  work.write("b.txt", "wait 100\n" + writeSong("TUNEB"));
  // How the four runs interleave differs from time to time, so the test is repeated ten times,
  // each on a fresh image.
  for (int trial = 0; trial < 10; ++trial) {
    writeBytes(work.file("disk.img"), makeDiskImage(Raw2hd, songs));
    // Both editors read the image at their start, the imports write while
    // the editors run, and the editors save at about the same moment.
    const std::string disk = "--disk=disk.img";
    // All four are started before the first is waited for. Each has its own output file, so they
    // do not write over one another's messages.
    std::vector<pid_t> runs = {
        start(work.path(), "a.out",
              {TAVRI_EXECUTABLE, "--headless", "--script=a.txt", disk, "--disk-write"}),
        start(work.path(), "b.out",
              {TAVRI_EXECUTABLE, "--headless", "--script=b.txt", disk, "--disk-write"}),
        start(work.path(), "i.out", {TAVRI_IMPORT_EXECUTABLE, "song.mid", "disk.img::IMPA.SDT"}),
        start(work.path(), "j.out", {TAVRI_IMPORT_EXECUTABLE, "song.mid", "disk.img::IMPB.SDT"}),
    };
    for (pid_t run : runs) EXPECT_EQ(finish(run), 0) << trial;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : songsOf(work.file("disk.img"))) names.push_back(name);
    // The map sorts names by unsigned bytes, so the Shift-JIS name, which begins with 0x8B, comes
    // after the ASCII ones.
    EXPECT_EQ(names, (std::vector<std::string>{"IMPA.SDT", "IMPB.SDT", "SONG.SDT", "TUNEA.SDT",
                                               "TUNEB.SDT", kyokuichi}))
        << trial;
    expectFsckClean(work, "disk.img", 0);
  }
}

// Here --disk-write is given but the image itself forbids writing. The editor and the import tool
// must both say why and leave the file as it was.
TEST(DiskImageRuns, AReadOnlyImageAndAWriteProtectedD88AreNeverWrittenAndTheTerminalIsTold) {
  struct Case {
    DiskFormat format;
    bool writeProtect;  // the d88's flag, else the file made read-only
    const char* told;
  } cases[] = {{Raw2hd, false, "the image file is read-only"},
               {Hdi, false, "the image file is read-only"},
               {D88Of2hd, true, "the d88 image is write-protected"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    TemporaryFolder work;
    std::vector<uint8_t> before = makeDiskImage(c.format, songs);
    // The flag is set in `before` itself, so the later comparison expects it in the file as well.
    if (c.writeProtect) before[0x1A] = 0x10;
    writeBytes(work.file("disk.img"), before);
    if (!c.writeProtect) chmod(work.file("disk.img").c_str(), 0444);
    struct stat was;
    ASSERT_EQ(stat(work.file("disk.img").c_str(), &was), 0);
    // writeTune ends in quit, so its last quit.size() characters are cut off to put the dump and
    // the click that clears the message in between, and quit is added again.
    ASSERT_EQ(runTavri(work,
                       writeTune.substr(0, writeTune.size() - quit.size()) +
                           "text saved.txt\nclick 300 300\nwait 100\n" + quit,
                       "--disk=disk.img --disk-write"),
              0)
        << work.read("err.txt");
    EXPECT_NE(row(work, "saved.txt", 13).find("ﾌｧｲﾙを保存できません"), std::string::npos)
        << row(work, "saved.txt", 13);
    EXPECT_NE(work.read("err.txt").find(std::string("tavri: disk.img: ") + c.told),
              std::string::npos)
        << work.read("err.txt");
    EXPECT_NE(work.read("err.txt").find("to save into it"), std::string::npos);
    // The tool: status 1 and the same message.
    work.write("SONG.SDT", songs[0].bytes);
    ASSERT_EQ(shell("cd '" + work.path() +
                    "' && '" TAVRI_EXPORT_EXECUTABLE "' midi SONG.SDT song.mid >/dev/null 2>&1"),
              0);
    // The tool gives 1 for an image it may not write, unlike the 2 expected elsewhere for an image
    // that cannot be served at all.
    EXPECT_EQ(
        shell("cd '" + work.path() +
              "' && '" TAVRI_IMPORT_EXECUTABLE "' song.mid disk.img::NEW.SDT >out.txt 2>err.txt"),
        1);
    EXPECT_NE(work.read("err.txt").find(c.told), std::string::npos) << work.read("err.txt");
    struct stat now;
    ASSERT_EQ(stat(work.file("disk.img").c_str(), &now), 0);
    EXPECT_EQ(readBytes(work.file("disk.img")), before);
    // Equal bytes alone would not show a file replaced by an identical copy; an unchanged inode
    // number does.
    EXPECT_EQ(now.st_ino, was.st_ino) << "the image file was not replaced";
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(shell("ls -a '" + work.path() + "' | grep -q 'disk.img.'"), 1)
        << "no file left beside the image";
  }
}

// Each case damages the partition table of a good image in one way and expects status 2 with a
// message that names the fault. --disk-write is given, so the unchanged bytes at the end show that
// the refusal comes before any write.
TEST(DiskImageRuns, APartitionThatRunsPastItsBoundsIsRefusedAsDamaged) {
  struct Case {
    const char* what;
    std::function<void(uint8_t* table)> craft;  // the partition table, 16 entries of 32 bytes
    const char* told;
  } cases[] = {
      // Another system's partition from cylinder 30 to 40, inside the
      // MS-DOS partition's cylinders 1 to 61.
      {"inside the next partition",
       [](uint8_t* t) {
         // Index 32 is the start of the second entry. Offsets 10 and 14 within an entry take the
         // first and last cylinder, here 30 and 40. The later cases change the same offsets in the
         // first entry: a last cylinder of 0 lies before its first, and a first cylinder of 200
         // lies beyond the disk.
         t[32] = 0x14, t[33] = 0x44, t[32 + 10] = 30, t[32 + 12] = 16, t[32 + 13] = 7,
         t[32 + 14] = 40;
       },
       "runs into partition 2"},
      {"start past its end", [](uint8_t* t) { t[14] = 0; }, "first sector lies past its last"},
      {"past the disk", [](uint8_t* t) { t[10] = 200; }, "outside the disk"},
  };
  for (const Case& c : cases) {
    TemporaryFolder work;
    std::vector<uint8_t> image = makeDiskImage(Hdi, songs);
    // The table starts 4608 bytes into this image file, and craft's indexes count from there.
    c.craft(&image[4096 + 512]);
    writeBytes(work.file("disk.img"), image);
    EXPECT_EQ(runTavri(work, "", "--disk=disk.img --disk-write"), 2) << c.what;
    EXPECT_NE(work.read("err.txt").find(c.told), std::string::npos)
        << c.what << ": " << work.read("err.txt");
    EXPECT_EQ(readBytes(work.file("disk.img")), image) << c.what;
  }
}

// Opening a FIFO for reading waits for a writer and /dev/zero has no end, so a program that just
// read its image would hang. The editor, the export tool with two commands and the import tool
// must each refuse such a path instead.
TEST(DiskImageRuns, WhatIsNoFileIsRefusedAtOnceAsAnImageByEveryProgram) {
  TemporaryFolder work;
  ASSERT_EQ(mkfifo(work.file("fifo.img").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(work.file("folder.img").c_str(), 0755), 0);
  work.write("song.mid", "MThd");
  for (const std::string& image :
       {work.file("fifo.img"), std::string("/dev/zero"), work.file("folder.img")}) {
    for (const std::string& command :
         {"'" TAVRI_EXECUTABLE "' --headless --script=/dev/null --disk=" + image,
          "'" TAVRI_EXPORT_EXECUTABLE "' list " + image,
          "'" TAVRI_EXPORT_EXECUTABLE "' info " + image + "::SONG.SDT",
          "'" TAVRI_IMPORT_EXECUTABLE "' song.mid " + image + "::SONG.SDT"}) {
      const auto begun = std::chrono::steady_clock::now();
      // timeout ends a hanging program after 10 seconds with status 124, so a hang becomes a
      // failed check and does not stall the test run.
      EXPECT_EQ(shell("cd '" + work.path() + "' && timeout 10 " + command + " >out.txt 2>err.txt"),
                2)
          << command;
      // A program that waited a while and then gave up with the right status would still fail
      // here.
      EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1)) << command;
      EXPECT_NE(work.read("err.txt").find("not a disk image file"), std::string::npos)
          << command << ": " << work.read("err.txt");
    }
  }
}

// A save that wrote the zeros of the image out as data would leave the bytes correct but take up
// the full size on the disk. The test therefore compares the blocks in use as well as the content.
TEST(DiskImageRuns, ASparseImageStaysSparseAfterASave) {
  TemporaryFolder work;
  writeBytes(work.file("disk.nhd"), makeDiskImage(Nhd, songs));
  // A disk far larger than what it holds: its zeros and a tail of 128 MB
  // as holes.
  ASSERT_EQ(
      shell("cd '" + work.path() + "' && truncate -s +128M disk.nhd && fallocate -d disk.nhd"), 0);
  struct stat was, now;
  ASSERT_EQ(stat(work.file("disk.nhd").c_str(), &was), 0);
  // st_blocks counts units of 512 bytes. For the 128 MB tail alone the limit is about 2.6 MB in
  // use; if the holes were not made, the test stops here because the later comparison would mean
  // nothing.
  ASSERT_LT(uint64_t(was.st_blocks) * 512, uint64_t(was.st_size) / 50) << "sparse to begin with";
  ASSERT_EQ(runTavri(work, writeTune, "--disk=disk.nhd --disk-write"), 0) << work.read("err.txt");
  ASSERT_EQ(stat(work.file("disk.nhd").c_str(), &now), 0);
  EXPECT_EQ(now.st_size, was.st_size);
  EXPECT_LE(now.st_blocks, was.st_blocks + 64) << "at most 32 KB more in use";
  EXPECT_EQ(mcopyRead(work.file("disk.nhd"), volumeOffset(Nhd), "TUNE.SDT"), expectedSong());
}

// Ctrl+S over the song loaded from an image: into the image with
// --disk-write, the bytes it writes over a song in a folder; refused as on
// a write-protected disk without, the image keeping every byte.
TEST(DiskImageRuns, CtrlSSavesOverTheSongOfTheImageWithDiskWriteOnly) {
  // Loads the song at place 0, makes a change with two clicks and saves with Ctrl+S, with no list
  // to pick from. The dump is taken while the message shows, and the click after it clears the
  // message.
  const std::string script = loadCommand + pick(0) + confirm +
                             "click 540 380\nclick 84 50\nkey CTRL+S\nwait 100\n"
                             "text saved.txt\nclick 300 300\nwait 100\n" +
                             quit;
  TemporaryFolder plain;
  plain.write("SONG.SDT", songs[0].bytes);
  ASSERT_EQ(runTavri(plain, script, ""), 0) << plain.read("err.txt");
  const std::string expected = plain.read("SONG.SDT");
  // The clicks must have changed the song, or a save that did nothing would look the same as one
  // that worked.
  ASSERT_NE(expected, songs[0].bytes);
  for (DiskFormat format : {Raw2hd, D88Of2hd, Hdi}) {
    TemporaryFolder work;
    const std::vector<uint8_t> before = makeDiskImage(format, songs);
    writeBytes(work.file("disk.img"), before);
    ASSERT_EQ(runTavri(work, script, "--disk=disk.img --disk-write"), 0) << work.read("err.txt");
    EXPECT_NE(row(work, "saved.txt", 13).find("SONG.SDTを保存しました"), std::string::npos)
        << row(work, "saved.txt", 13);
    // A song missing from the map reads as an empty string here and fails the comparison.
    EXPECT_EQ(songsOf(work.file("disk.img"))["SONG.SDT"], expected) << format;
    // The first run changed the image, so the original goes back before the run without
    // --disk-write, whose result is compared with it.
    writeBytes(work.file("disk.img"), before);
    ASSERT_EQ(runTavri(work, script, "--disk=disk.img"), 0) << work.read("err.txt");
    EXPECT_NE(row(work, "saved.txt", 13).find("ﾌｧｲﾙを保存できません"), std::string::npos)
        << row(work, "saved.txt", 13);
    EXPECT_EQ(readBytes(work.file("disk.img")), before) << format;
  }
}

}  // namespace
