// tavri-import into songs inside disk images (IMAGE::NAME.SDT): the song
// saved into the image as a save of the editor saves it, read back by
// mtools, and every failure leaving the image as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "machine/dos/image_folder.hpp"
#include "machine/dos/testing/disk_images.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using namespace pc98::testing;
using pc98::TemporaryFolder;

// C4, E4, G4, a quarter each (format 0, 96 ticks a quarter).
const std::string tune(
    "MThd\0\0\0\6\0\0\0\1\0\x60"
    "MTrk\0\0\0\x17"
    "\0\x90\x3c\x50\x60\x3c\0\0\x40\x50\x60\x40\0\0\x43\x50\x60\x43\0\0\xff\x2f\0",
    14 + 8 + 23);

int importTool(const TemporaryFolder& work, const std::string& arguments) {
  return shell("cd '" + work.path() + "' && '" TAVRI_IMPORT "' " + arguments +
               " >out.txt 2>err.txt");
}

// The song tavri-import writes to a plain file.
std::string plainSong(const TemporaryFolder& work) {
  EXPECT_EQ(importTool(work, "tune.mid plain.sdt"), 0) << work.read("err.txt");
  return work.read("plain.sdt");
}

// The file of an image whose 11-byte directory entry name is `entry`, as
// mcopy reads it: the entry is given an ASCII stand-in name in a copy of
// the image first (each entry of that name), so that a Shift-JIS name needs no code page of mtools.
std::string readBack(const TemporaryFolder& work, const std::string& image, DiskFormat format,
                     const std::string& entry, const std::string& folder = "") {
  std::vector<uint8_t> bytes = readBytes(work.file(image));
  const std::vector<uint8_t> name(entry.begin(), entry.end());
  const std::string standIn = "READBACKSDT";
  bool found = false;
  // Every entry of the name (one in the root, one in a folder) gets it.
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), name.begin(), name.end())) != bytes.end();) {
    at = std::copy(standIn.begin(), standIn.end(), at);
    found = true;
  }
  if (!found) return "(no entry)";
  writeBytes(work.file("copy.img"), bytes);
  return mcopyRead(work.file("copy.img"), volumeOffset(format), folder + "READBACK.SDT");
}

// The names of the image's folder, as listed.
std::vector<std::string> namesIn(const TemporaryFolder& work, const std::string& image,
                                 const std::string& folder = "") {
  std::string error;
  auto served = pc98::ImageFolder::open({work.file(image), folder}, error);
  std::vector<std::string> names;
  if (!served) return {error};
  for (const pc98::DosEntry& e : served->list()) names.push_back(e.sjisName);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImportIntoDiskImages, SavesTheSongAsThePlainFileUnderTheNameDosMakes) {
  struct Case {
    const char* target;  // after IMAGE::
    const char* entry;   // the directory entry the song gets
    const char* folder;  // "" = the root, else as mcopy names it
  };
  const Case cases[] = {
      {"MELODY.SDT", "MELODY  SDT", ""},
      {"melody2.sdt", "MELODY2 SDT", ""},
      {"LongNameSong.sdtx", "LONGNAMESDT", ""},
      {"曲一.SDT", "\x8b\xc8\x88\xea    SDT", ""},
      {"OLD.SDT", "OLD     SDT", ""},  // replaces the song of that name
      {"songs/tune.sdt", "TUNE    SDT", "SONGS/"},
      {"SONGS\\曲一.SDT", "\x8b\xc8\x88\xea    SDT", "SONGS/"},
  };
  for (DiskFormat format : {Raw2hd, Hdi}) {
    TemporaryFolder work;
    work.write("tune.mid", tune);
    const std::string plain = plainSong(work);
    ASSERT_NE(plain, "");
    writeBytes(work.file("disk.img"),
               makeDiskImage(format, {{"OLD.SDT", "an old song\r\n"},
                                      {"KEEP.SDT", "kept\r\n"},
                                      {"IN.SDT", "in a folder\r\n", "SONGS"}}));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(DiskFormats[format].name) + " " + c.target);
      ASSERT_EQ(importTool(work, std::string("tune.mid 'disk.img::") + c.target + "'"), 0)
          << work.read("err.txt");
      EXPECT_NE(work.read("out.txt").find(" steps written to disk.img::"), std::string::npos)
          << work.read("out.txt");
      EXPECT_EQ(readBack(work, "disk.img", format, c.entry, c.folder), plain);
    }
    // The songs beside are kept, the old one replaced, and no file the
    // save wrote beside is left.
    EXPECT_EQ(namesIn(work, "disk.img"),
              (std::vector<std::string>{"KEEP.SDT", "LONGNAME.SDT", "MELODY.SDT", "MELODY2.SDT",
                                        "OLD.SDT", "SONGS", "\x8b\xc8\x88\xea.SDT"}));
    EXPECT_EQ(namesIn(work, "disk.img", "SONGS"),
              (std::vector<std::string>{"IN.SDT", "TUNE.SDT", "\x8b\xc8\x88\xea.SDT"}));
    EXPECT_EQ(mcopyRead(work.file("disk.img"), volumeOffset(format), "KEEP.SDT"), "kept\r\n");
    EXPECT_EQ(mcopyRead(work.file("disk.img"), volumeOffset(format), "SONGS/IN.SDT"),
              "in a folder\r\n");
    EXPECT_EQ(shell("MTOOLS_SKIP_CHECK=1 mdir -i '" + work.file("disk.img") + "@@" +
                    std::to_string(volumeOffset(format)) + "' ::/ >/dev/null 2>&1"),
              0);
  }
}

// A FAT image with one byte of its second FAT copy changed: it can be
// read, but is not written.
std::vector<uint8_t> fatCopiesDisagree() {
  std::vector<uint8_t> image = makeDiskImage(Raw2hd, {{"SONG.SDT", "song\r\n"}});
  image[3 * 1024 + 40] ^= 0x5A;  // the second FAT begins at sector 3
  return image;
}

TEST(ImportIntoDiskImages, AnImageThatCannotBeServedOrANameDosRefusesIsStatus2) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    const char* target;
    const char* told;
  };
  const std::vector<uint8_t> whole = makeDiskImage(Raw2hd, {{"SONG.SDT", "song\r\n"}});
  const Case cases[] = {
      {"junk", std::vector<uint8_t>(3000, 'j'), "disk.img::A.SDT", "disk.img: "},
      {"FAT copies that disagree", fatCopiesDisagree(), "disk.img::A.SDT", "is not written"},
      {"a missing image", {}, "none.img::A.SDT", "none.img"},
      {"a folder the image lacks", whole, "disk.img::NONE/A.SDT", "disk.img: "},
      {"a name with a space", whole, "'disk.img::A B.SDT'", "no file name"},
      {"a name with two dots", whole, "disk.img::A.B.SDT", "no file name"},
      {"no name", whole, "disk.img::", "no song in a disk image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder work;
    work.write("tune.mid", tune);
    if (!c.image.empty()) writeBytes(work.file("disk.img"), c.image);
    EXPECT_EQ(importTool(work, std::string("tune.mid ") + c.target), 2);
    const std::string err = work.read("err.txt");
    EXPECT_EQ(err.rfind("tavri-import: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    EXPECT_EQ(work.read("out.txt"), "");
    if (!c.image.empty()) {
      EXPECT_EQ(readBytes(work.file("disk.img")), c.image);
    }
  }
}

// Bytes free on a FAT image as mdir counts them.
long bytesFree(const std::string& image) {
  FILE* p = ::popen(("MTOOLS_SKIP_CHECK=1 mdir -i '" + image + "' ::/ 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  char line[256];
  long free = -1;
  while (std::fgets(line, sizeof line, p)) {
    const std::string s = line;
    if (s.find("bytes free") == std::string::npos) continue;
    free = 0;
    for (char ch : s) {
      if (std::isdigit(static_cast<unsigned char>(ch))) free = free * 10 + (ch - '0');
    }
  }
  ::pclose(p);
  return free;
}

TEST(ImportIntoDiskImages, ASaveThatFailsLeavesTheImageAsItWas) {
  TemporaryFolder work;
  work.write("tune.mid", tune);
  work.write("text.mid", "no MIDI file");
  const std::vector<uint8_t> image =
      makeDiskImage(Raw2hd, {{"SONG.SDT", "song\r\n"}, {"IN.SDT", "in\r\n", "SONGS"}});

  // A full disk: every cluster taken by one file.
  writeBytes(work.file("full.img"), image);
  const long free = bytesFree(work.file("full.img"));
  ASSERT_GT(free, 0);
  work.write("fill", std::string(size_t(free), 'f'));
  ASSERT_EQ(shell("MTOOLS_SKIP_CHECK=1 mcopy -i '" + work.file("full.img") + "' '" +
                  work.file("fill") + "' ::FILL.BIN"),
            0);
  ASSERT_EQ(bytesFree(work.file("full.img")), 0);
  // A song of the target name made read-only.
  writeBytes(work.file("locked.img"), image);
  ASSERT_EQ(shell("MTOOLS_SKIP_CHECK=1 mattrib -i '" + work.file("locked.img") + "' +r ::SONG.SDT"),
            0);
  writeBytes(work.file("disk.img"), image);

  struct Case {
    const char* arguments;
    const char* image;
    const char* told;
  };
  const Case cases[] = {
      {"tune.mid full.img::NEW.SDT", "full.img", "the disk is full"},
      {"tune.mid full.img::SONG.SDT", "full.img", "the disk is full"},
      {"tune.mid locked.img::SONG.SDT", "locked.img", "read-only"},
      {"tune.mid disk.img::SONGS", "disk.img", "a folder"},
      {"text.mid disk.img::NEW.SDT", "disk.img", "text.mid: "},
      {"none.mid disk.img::NEW.SDT", "disk.img", "cannot open none.mid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::vector<uint8_t> before = readBytes(work.file(c.image));
    EXPECT_EQ(importTool(work, c.arguments), 1);
    const std::string err = work.read("err.txt");
    EXPECT_EQ(err.rfind("tavri-import: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    EXPECT_EQ(readBytes(work.file(c.image)), before);
  }
  // Nothing was left beside the images.
  std::vector<std::string> left;
  FILE* p = ::popen(("ls '" + work.path() + "'").c_str(), "r");
  char line[256];
  while (p && std::fgets(line, sizeof line, p)) left.push_back(line);
  if (p) ::pclose(p);
  EXPECT_EQ(left,
            (std::vector<std::string>{"disk.img\n", "err.txt\n", "fill\n", "full.img\n",
                                      "locked.img\n", "out.txt\n", "text.mid\n", "tune.mid\n"}));
}

}  // namespace
