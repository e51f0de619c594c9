#include "machine/dos/dos.hpp"
#include "machine/dos/dos_names.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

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
      {"*.sdt", "SONG.SDT", true},
      {"*.sdt", "song.sdt", true},
      {"*.SDT", "Song.Sdt", true},
      {"*.sdt", "SONG.SDX", false},
      {"*.sdt", "SONG", false},
      {"*.sdt", "SONG.X.SDT", true},
      {"S?NG.*", "SONG.TXT", true},
      {"S?NG.*", "SANG", true},
      {"S?NG.*", "STRONG.TXT", false},
      {"*.*", "README", true},
      {"A*.S*", "ABC.SDT", true},
      {"A*.S*", "BBC.SDT", false},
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
  for (const char* n : {"b.sdt", "A.SDT", "c.txt", "新規.SDT", "d.sdt"}) {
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

TEST(DosNames, ParsedAsDosParsesThem) {
  struct Case {
    std::string name;
    std::optional<std::string> parsed;
  };
  const Case cases[] = {
      {"SONG.SDT", "SONG.SDT"},
      {"song.sdt", "song.sdt"},  // the case is kept
      {"ABCDEFGHI.SDT", "ABCDEFGH.SDT"},
      {"A.SDTX", "A.SDT"},
      {"ABC.", "ABC"},
      {"\x8c\xdc\x95\xb6\x8e\x9a\x82\xcc\x8b\xc8.SDT",  // 五文字の曲: 10 bytes
       "\x8c\xdc\x95\xb6\x8e\x9a\x82\xcc.SDT"},
      {"ABC\x8c\xdc\x95\xb6\x8e\x9a.SDT", "ABC\x8c\xdc\x95\xb6.SDT"},  // 字 would be cut
      {"A.\x8c\xdc\x95\xb6", "A.\x8c\xdc"},
      {"\x83\x5c.SDT", "\x83\x5c.SDT"},  // ソ: a trail byte 0x5C is no separator
      {"NAME~1.SDT", "NAME~1.SDT"},
      {"X.Y.SDT", std::nullopt},
      {"ABC...", std::nullopt},
      {".SDT", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"two words.SDT", std::nullopt},
      {"A*.SDT", std::nullopt},
      {"A?.SDT", std::nullopt},
      {"a\\b.SDT", std::nullopt},
      {"a/b.SDT", std::nullopt},
      {"c:x.SDT", std::nullopt},
      {"A\tB", std::nullopt},
      {"AB\x90", std::nullopt},  // a lead byte alone
      {"DEL\x7f.SDT", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pc98::dosParseName(c.name), c.parsed) << c.name;
}

// The one place the two forms of a name differ: DEL, refused in a name a
// program gives, held in a directory entry as disks store it.
TEST(DosNames, DelIsRefusedWhenParsedAndHeldInTheDirectoryForm) {
  std::string shortName;
  EXPECT_FALSE(pc98::dosParseName("A\x7f.SDT"));
  ASSERT_TRUE(pc98::fatShortName("a\x7f.sdt", shortName));
  EXPECT_EQ(shortName, "A\x7f      SDT");
  for (unsigned char refused :
       {'\x1b', ' ', '*', '+', ',', ':', ';', '<', '=', '>', '?', '[', ']', '|', '"', '/', '\\'}) {
    const std::string name = std::string("A") + char(refused) + ".SDT";
    EXPECT_FALSE(pc98::dosParseName(name)) << int(refused);
    EXPECT_FALSE(pc98::fatShortName(name, shortName)) << int(refused);
  }
}

// A name from a disk as a terminal is given it, and back to its bytes.
TEST(DosNames, ShownNamesEscapeWhatIsNoPlainCharacterAndReadBackToTheBytes) {
  const struct {
    std::string sjis, shown;
  } cases[] = {
      {"SONG.SDT", "SONG.SDT"},
      {"\x8b\xc8\x88\xea.SDT", "曲一.SDT"},
      {"\xb6\xc5.SDT", "ｶﾅ.SDT"},                  // half-width katakana
      {"\x1b]0;X\x07.SDT", "\\x1B]0;X\\x07.SDT"},  // ESC, BEL
      {"A\x7f\\.SDT", "A\\x7F\\x5C.SDT"},          // DEL and the escape's own '\\'
      {"\x85\xa0.SDT", "\\x85\\xA0.SDT"},          // no character of CP932
      {"\x80\xa0\xfd.SDT", "\\x80\\xA0\\xFD.SDT"},
      {"AB\x90", "AB\\x90"},               // a lead byte alone
      {"\xed\x40.SDT", "\\xED\\x40.SDT"},  // a character CP932 gives back as other bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pc98::dosNameShown(c.sjis), c.shown) << c.shown;
    EXPECT_EQ(pc98::dosNameFromShown(c.shown), c.sjis) << c.shown;
  }
  EXPECT_EQ(pc98::dosNameFromShown("\\x4g.SDT"), "\\x4g.SDT") << "no escape: as typed";
}

// Host names and the DOS names they are shown under, each set a folder.
TEST(DosNames, HostNamesThatDoNotFitGetStableAliases) {
  struct Case {
    std::vector<std::string> host;
    std::vector<std::string> dos;
  };
  const Case cases[] = {
      {{"SONG.SDT", "song.sdt", "新規.SDT"}, {"SONG.SDT", "song.sdt", "\x90\x56\x8b\x4b.SDT"}},
      {{"ABCDEFGHI.SDT", "two words.sdt", "a.b.c.sdt"},
       {"ABCDEF~1.SDT", "TWOWOR~1.SDT", "ABC~1.SDT"}},
      // Aliases count up in the byte order of the host names, past names taken.
      {{"ABCDEFGHJ.SDT", "ABCDEFGHI.SDT", "ABCDEF~1.SDT"},
       {"ABCDEF~3.SDT", "ABCDEF~2.SDT", "ABCDEF~1.SDT"}},
      {{"五文字の曲.SDT"}, {"\x8c\xdc\x95\xb6\x8e\x9a~1.SDT"}},
      // Raw Shift-JIS bytes, as copied from an old disk, are shown as they are.
      {{"\x8b\xc8.SDT"}, {"\x8b\xc8.SDT"}},
      // ¥ becomes 0x5C, DOS's separator: the name gets an alias.
      {{"a¥b.SDT"}, {"AB~1.SDT"}},
      // A look-alike (U+2014 shown as U+2015) keeps the form unless the
      // name that form maps back to is there too.
      {{"x—y.SDT"}, {"x\x81\x5cy.SDT"}},
      {{"x—y.SDT", "x―y.SDT"}, {"X\x81\x5cY~1.SDT", "x\x81\x5cy.SDT"}},
      // The same name in UTF-8 and in raw Shift-JIS: the second gets an alias.
      {{"\x8b\xc8.SDT", "曲.SDT"}, {"\x8b\xc8.SDT", "\x8b\xc8~1.SDT"}},
      {{"🎵.SDT", ".profile", "LONGEXT.TEXT"}, {"_~1.SDT", "PROFIL~1", "LONGEX~1.TEX"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc98::hostDosNames(c.host), c.dos) << c.host[0];
  }
  // Many alike: the stem is cut to leave room for the number.
  std::vector<std::string> many;
  for (int i = 0; i < 12; ++i) many.push_back("LONGNAME" + std::string(1, char('a' + i)) + ".SDT");
  EXPECT_EQ(pc98::hostDosNames(many)[9], "LONGN~10.SDT");
}

// What the search shows opens, and saves over, that very host file.
TEST(DosNames, EveryListedNameReachesItsHostFile) {
  TemporaryFolder folder;
  const std::vector<std::string> hostNames = {"two words.SDT", "ABCDEFGHI.SDT", "x—y.SDT",
                                              "a¥b.SDT",       "\x8b\xc8.SDT",  "plain.sdt"};
  for (const auto& n : hostNames) folder.write(n, "old " + n);
  Dos dos(DosConfig{folder.path(), {}, {}});
  uint8_t area[44];
  dos.setTransferArea(area);
  std::vector<std::string> listed;
  for (bool ok = dos.findFirst("*.sdt", 0xFF); ok; ok = dos.findNext()) {
    listed.push_back(reinterpret_cast<const char*>(area + pc98::findDataNameOffset));
  }
  ASSERT_EQ(listed.size(), hostNames.size());
  for (const std::string& name : listed) {
    const int h = dos.open(name.c_str(), 0);
    ASSERT_GE(h, 0) << name;
    char buf[64] = {};
    dos.read(h, buf, sizeof buf - 1);
    dos.close(h);
    const std::string host = std::string(buf).substr(4);
    // Saving: a new file beside, renamed over the listed name.
    char temporary[13];
    const int t = dos.createUnique(temporary);
    ASSERT_GE(t, 0);
    dos.write(t, "new", 3);
    dos.close(t);
    ASSERT_EQ(dos.rename(temporary, name.c_str()), 0) << name;
    EXPECT_EQ(folder.read(host), "new") << name;
  }
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) ++files, (void)e;
  EXPECT_EQ(files, hostNames.size());  // no look-alike made beside any of them
}

// Whatever takes the names DOS tries for a unique file (a link to a file
// elsewhere, a FIFO, a folder, a file of another writer, in any case) is
// passed over, never opened.
TEST(DosFiles, UniqueFilesAreNewAndNeverTakeAnotherEntrysPlace) {
  TemporaryFolder trial, folder, elsewhere;
  std::vector<std::string> tried;
  {
    Dos dos(DosConfig{trial.path(), {}, {}});
    dos.seedUniqueNames(7);
    for (int i = 0; i < 6; ++i) {
      char name[13];
      ASSERT_GE(dos.createUnique(name), 0);
      tried.push_back(name);
    }
  }
  for (const auto& n : tried) {
    EXPECT_EQ(n.size(), 8u);
    EXPECT_EQ(n.find_first_not_of("0123456789ABCDEF"), std::string::npos) << n;
  }
  elsewhere.write("TARGET", "keep");
  ASSERT_EQ(symlink(elsewhere.file("TARGET").c_str(), folder.file(tried[0]).c_str()), 0);
  ASSERT_EQ(mkfifo(folder.file(tried[1]).c_str(), 0644), 0);
  ASSERT_EQ(mkdir(folder.file(tried[2]).c_str(), 0755), 0);
  std::string lower = tried[3];
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  folder.write(lower, "another writer's");
  Dos dos(DosConfig{folder.path(), {}, {}});
  dos.seedUniqueNames(7);
  char name[13];
  const int h = dos.createUnique(name);
  ASSERT_GE(h, 0);
  EXPECT_EQ(std::string(name), tried[4]);
  EXPECT_EQ(dos.write(h, "new", 3), 3);
  dos.close(h);
  EXPECT_EQ(folder.read(tried[4]), "new");
  EXPECT_EQ(elsewhere.read("TARGET"), "keep");
  EXPECT_EQ(folder.read(lower), "another writer's");
}

TEST(DosFiles, AReadOnlyFileIsNotReplacedAndAReplacedOneKeepsItsMode) {
  TemporaryFolder folder;
  Dos dos(DosConfig{folder.path(), {}, {}});
  auto temporaryWith = [&](const char* bytes) {
    static char name[13];
    const int h = dos.createUnique(name);
    dos.write(h, bytes, int(std::strlen(bytes)));
    dos.close(h);
    return name;
  };
  folder.write("RO.SDT", "old");
  chmod(folder.file("RO.SDT").c_str(), 0444);
  const char* t = temporaryWith("new");
  EXPECT_EQ(dos.rename(t, "RO.SDT"), -1);
  EXPECT_EQ(dos.create("RO.SDT"), -1);
  EXPECT_EQ(dos.open("RO.SDT", 1), -1);
  EXPECT_EQ(folder.read("RO.SDT"), "old");
  EXPECT_EQ(dos.remove(t), 0);

  folder.write("RW.SDT", "old");
  chmod(folder.file("RW.SDT").c_str(), 0604);
  EXPECT_EQ(dos.rename(temporaryWith("new"), "RW.SDT"), 0);
  struct stat st;
  ASSERT_EQ(stat(folder.file("RW.SDT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(folder.read("RW.SDT"), "new");
}

TEST(DosFiles, DataFilesThatAreNoFilesArePassedOver) {
  TemporaryFolder cwd, data;
  data.write("TAVRI.GDT", "sheet");
  data.write("FM.TDT", "voices");
  Dos dos(DosConfig{cwd.path(), {data.path()}, {"TAVRI.GDT", "FM.TDT"}});
  ASSERT_EQ(mkdir(cwd.file("TAVRI.GDT").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(cwd.file("FM.TDT").c_str(), 0644), 0);
  for (const char* name : {"TAVRI.GDT", "FM.TDT"}) {
    const int h = dos.open(name, 0);
    ASSERT_GE(h, 0) << name;
    char buf[8] = {};
    dos.read(h, buf, 7);
    EXPECT_EQ(std::string(buf), name[0] == 'T' ? "sheet" : "voices");
    dos.close(h);
  }
  // A FIFO or a link to a device is never opened or made empty.
  ASSERT_EQ(symlink("/dev/null", cwd.file("DEV.SDT").c_str()), 0);
  for (const char* name : {"FM.TDT", "DEV.SDT"}) EXPECT_EQ(dos.create(name), -1) << name;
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
