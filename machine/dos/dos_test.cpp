#include "machine/dos/dos.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "machine/testing/recording_machine.hpp"

namespace {

using pc98::Dos;
using pc98::DosConfig;
using pc98::TemporaryFolder;

TEST(DosWildcards, MatchLikeMsDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.sdt", "SONG.SDT", true},  {"*.sdt", "song.sdt", true}, {"*.SDT", "Song.Sdt", true},
      {"*.sdt", "SONG.SDX", false}, {"*.sdt", "SONG", false},    {"*.sdt", "SONG.X.SDT", true},
      {"S?NG.*", "SONG.TXT", true}, {"S?NG.*", "SANG", true},    {"S?NG.*", "STRONG.TXT", false},
      {"*.*", "README", true},      {"A*.S*", "ABC.SDT", true},  {"A*.S*", "BBC.SDT", false},
      {"SONG?.SDT", "SONG.SDT", true},  // '?' also matches nothing at the end of a part
      {"*.sdt", "\x90\x56\x8b\x4b.SDT", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc98::dosNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosFiles, OpenIgnoresCaseAndCreateKeepsTheGivenCase) {
  TemporaryFolder folder;
  folder.write("song.sdt", "abc");
  Dos dos(DosConfig{folder.path(), {}, {}});
  int h = dos.open("SONG.SDT", 0);
  ASSERT_GE(h, 0);
  char buf[8] = {};
  EXPECT_EQ(dos.read(h, buf, 8), 3);
  EXPECT_EQ(std::string(buf), "abc");
  EXPECT_EQ(dos.read(h, buf, 8), 0);
  EXPECT_EQ(dos.close(h), 0);
  EXPECT_EQ(dos.close(h), -1);

  h = dos.create("New.Sdt");
  ASSERT_GE(h, 0);
  EXPECT_EQ(dos.write(h, "xy", 2), 2);
  EXPECT_EQ(dos.close(h), 0);
  EXPECT_EQ(folder.read("New.Sdt"), "xy");

  // Creating an existing file under another case replaces that file.
  h = dos.create("SONG.SDT");
  ASSERT_GE(h, 0);
  dos.close(h);
  EXPECT_EQ(folder.read("song.sdt"), "");
}

TEST(DosFiles, ShiftJisNamesAreUtf8OnTheHost) {
  TemporaryFolder folder;
  Dos dos(DosConfig{folder.path(), {}, {}});
  const char* name = "\x90\x56\x8b\x4b.SDT";  // 新規.SDT
  int h = dos.create(name);
  ASSERT_GE(h, 0);
  dos.close(h);
  EXPECT_EQ(folder.read("新規.SDT"), "");
  EXPECT_GE(dos.open(name, 0), 0);
}

TEST(DosFiles, NamesOutsideTheCurrentFolderAreRefused) {
  TemporaryFolder folder;
  Dos dos(DosConfig{folder.path(), {}, {}});
  for (const char* name : {"../x.sdt", "a/b.sdt", "a\\b.sdt", "..", ".", "", "c:x.sdt"}) {
    EXPECT_EQ(dos.create(name), -1) << name;
    EXPECT_EQ(dos.open(name, 0), -1) << name;
  }
}

TEST(DosFiles, DataFilesFallBackToTheDataFolders) {
  TemporaryFolder cwd, data;
  data.write("TAVRI.GDT", "sheet");
  data.write("OTHER.SDT", "x");
  Dos dos(DosConfig{cwd.path(), {data.path()}, {"TAVRI.GDT", "FM.TDT"}});
  EXPECT_GE(dos.open("TAVRI.GDT", 0), 0);
  EXPECT_EQ(dos.open("OTHER.SDT", 0), -1);
  EXPECT_EQ(dos.open("TAVRI.GDT", 1), -1);  // never written there
  cwd.write("TAVRI.GDT", "own");
  int h = dos.open("tavri.gdt", 0);
  char buf[8] = {};
  dos.read(h, buf, 8);
  EXPECT_EQ(std::string(buf), "own");
}

TEST(DosFiles, RenameReplacesTheTarget) {
  TemporaryFolder folder;
  folder.write("A.TMP", "new");
  folder.write("b.sdt", "old");
  Dos dos(DosConfig{folder.path(), {}, {}});
  EXPECT_EQ(dos.rename("A.TMP", "B.SDT"), 0);
  EXPECT_EQ(folder.read("b.sdt"), "new");
  EXPECT_EQ(dos.open("A.TMP", 0), -1);
}

TEST(DosSearch, FindsMatchesInAStableOrderWithTheFindDataLayout) {
  TemporaryFolder folder;
  for (const char* n : {"b.sdt", "A.SDT", "c.txt", "新規.SDT", "toolongname12.sdt", "d.sdt"}) {
    folder.write(n, "12345");
  }
  Dos dos(DosConfig{folder.path(), {}, {}});
  uint8_t area[44];
  dos.setTransferArea(area);
  std::vector<std::string> names;
  for (bool ok = dos.findFirst("*.sdt", 0xFF); ok; ok = dos.findNext()) {
    names.push_back(reinterpret_cast<const char*>(area + pc98::findDataNameOffset));
    EXPECT_EQ(area[26], 5);  // file size, low byte
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.SDT", "b.sdt", "d.sdt", "\x90\x56\x8b\x4b.SDT"}));
  EXPECT_FALSE(dos.findFirst("*.xyz", 0xFF));
}

TEST(Heap, BlocksComeZeroFilledWithinTheCapacity) {
  pc98::Heap heap(1000);
  auto* a = static_cast<uint8_t*>(heap.allocate(600));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[599], 0);
  EXPECT_EQ(heap.allocate(500), nullptr);
  heap.release(a);
  EXPECT_NE(heap.allocate(500), nullptr);
}

}  // namespace

namespace {

TEST(Heap, BlocksHeldAtTheEndGoWithTheHeap) {
  // A run the host ends early leaves blocks behind; the sanitizer build
  // sees that they are released with the heap. A second release or a
  // pointer from elsewhere changes nothing.
  pc98::Heap heap(1000);
  void* a = heap.allocate(100);
  heap.allocate(200);
  heap.release(a);
  heap.release(a);
  int elsewhere = 0;
  heap.release(&elsewhere);
  EXPECT_EQ(heap.used(), 200u);
  EXPECT_EQ(heap.blocks(), 1u);
}

}  // namespace
