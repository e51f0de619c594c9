// tavri-export on songs inside disk images: `list IMAGE`, and IMAGE::NAME
// wherever a song file goes.
#include <gtest/gtest.h>

#include <cstring>

#include "machine/dos/testing/disk_images.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using namespace pc98::testing;
using pc98::TemporaryFolder;

// Runs the export tool as a child process on disk images built in temporary folders and checks its
// exit status, its two output streams and the files it writes. Each case goes through exportTool,
// which leaves the streams in out.txt and err.txt of the case's folder, where the next run
// overwrites them, so they are read in between. One small song serves as the content of every song
// file, so a listing or an export differs only by the name and place of the file.
const std::string song =
    " 150   0   0\r\n    5   a    0   0    0   0    0   0    0   0    0   0    0   0    0   0\r\n";

// The arguments are pasted into the shell line as they are, so a caller must quote whatever the
// shell would interpret.
int exportTool(const TemporaryFolder& work, const std::string& arguments) {
  return shell("cd '" + work.path() + "' && '" TAVRI_EXPORT "' " + arguments +
               " >out.txt 2>err.txt");
}

TEST(ExportFromDiskImages, ListShowsTheSongsWithUtf8NamesAndExportsReadThem) {
  for (DiskFormat format : {Raw2hd, D88Of2hd, Nhd}) {
    TemporaryFolder work;
    writeBytes(work.file("disk.img"), makeDiskImage(format, {{"SONG.SDT", song},
                                                             {"\x8b\xc8\x88\xea.SDT", song},
                                                             {"README.TXT", "not a song"},
                                                             {"IN.SDT", song, "SONGS"}}));
    ASSERT_EQ(exportTool(work, "list disk.img"), 0) << work.read("err.txt");
    const std::string listed = work.read("out.txt");
    // The song's size in bytes: 14 for the header line and 74 for the step line, each with its CR
    // LF.
    EXPECT_NE(listed.find("      88  "), std::string::npos) << listed;
    EXPECT_NE(listed.find("  SONG.SDT\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("  曲一.SDT\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("README"), std::string::npos) << listed;
    // The folder is stored as SONGS, so this also checks that lower case finds it.
    ASSERT_EQ(exportTool(work, "list disk.img::songs"), 0) << work.read("err.txt");
    EXPECT_NE(work.read("out.txt").find("  IN.SDT\n"), std::string::npos);

    // The same song from a folder and from the image gives the same file,
    // but for the track name, which is the song's.
    work.write("SONG.SDT", song);
    ASSERT_EQ(exportTool(work, "midi SONG.SDT folder.mid"), 0) << work.read("err.txt");
    // Each pair is the path asked for and the track name expected: Shift-JIS bytes for a UTF-8
    // path, and the case as typed, so songs/in.sdt gives "in" though the disk holds IN.SDT.
    for (auto [inside, name] : {std::pair{"SONG.SDT", "SONG"},
                                {"曲一.SDT", "\x8b\xc8\x88\xea"},
                                {"songs/in.sdt", "in"}}) {
      ASSERT_EQ(exportTool(work, std::string("midi 'disk.img::") + inside + "' image.mid"), 0)
          << inside << work.read("err.txt");
      std::string expected = work.read("folder.mid");
      // A track name is stored as a length byte and its characters, so both are replaced together.
      expected.replace(expected.find("\x04SONG"), 5, char(std::strlen(name)) + std::string(name));
      // The 14-byte header chunk and the track's four-letter tag put the big-endian length at
      // bytes 18 to 21. Only the low byte is adjusted: "in" takes off 2, the four-byte Shift-JIS
      // name nothing.
      expected[21] = char(uint8_t(expected[21]) - 4 + std::strlen(name));  // the track's length
      EXPECT_EQ(work.read("image.mid"), expected) << inside;
    }
    ASSERT_EQ(exportTool(work, "info disk.img::SONG.SDT"), 0) << work.read("err.txt");
    EXPECT_NE(work.read("out.txt").find("tempo 150"), std::string::npos);
    // A name missing from a readable image gives 1, unlike the 2 of an image that cannot be read.
    EXPECT_EQ(exportTool(work, "info disk.img::NONE.SDT"), 1);
  }
}

TEST(ExportFromDiskImages, AnImageThatCannotBeServedIsToldWithStatus2) {
  TemporaryFolder work;
  work.write("junk.img", std::string(3000, 'j'));
  for (const char* arguments : {"list junk.img", "info junk.img::SONG.SDT",
                                "midi junk.img::SONG.SDT out.mid", "list missing.img"}) {
    EXPECT_EQ(exportTool(work, arguments), 2) << arguments;
    EXPECT_NE(work.read("err.txt").find("tavri-export: "), std::string::npos) << arguments;
    EXPECT_EQ(work.read("out.txt"), "") << arguments;
  }
}

TEST(ExportFromDiskImages, NamesThatWouldDriveTheTerminalAreListedEscapedAndExportedByThatForm) {
  // A crafted disk: a name holding ESC (a terminal's command would follow),
  // one holding BEL and DEL, and one that is no Shift-JIS at all.
  const std::string escape = "\x1b]0;X.SDT", bell = "A\x07\x7f.SDT", broken = "\x85\xa0.SDT";
  for (DiskFormat format : {Raw2hd, D88Of2hd}) {
    TemporaryFolder work;
    writeBytes(work.file("disk.img"),
               makeDiskImage(format, {{escape, song}, {bell, song}, {broken, song}}));
    ASSERT_EQ(exportTool(work, "list disk.img"), 0) << work.read("err.txt");
    const std::string listed = work.read("out.txt");
    for (char control : {'\x1b', '\x07', '\x7f'}) {
      EXPECT_EQ(listed.find(control), std::string::npos) << int(control) << ": " << listed;
    }
    // The doubled backslashes make these printable text: a backslash, an x and two hex digits for
    // each escaped byte.
    for (const char* shown : {"\\x1B]0;X.SDT", "A\\x07\\x7F.SDT", "\\x85\\xA0.SDT"}) {
      EXPECT_NE(listed.find(std::string("  ") + shown + "\n"), std::string::npos)
          << shown << " in " << listed;
      // The printed form, given back, reaches the song.
      ASSERT_EQ(exportTool(work, std::string("info 'disk.img::") + shown + "'"), 0)
          << shown << ": " << work.read("err.txt");
      EXPECT_NE(work.read("out.txt").find("tempo 150"), std::string::npos) << shown;
    }
  }
}

}  // namespace
