#include "app/filecommands.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "app/mainloop.hpp"
#include "app/startup.hpp"
#include "app/testing/session.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "display/raster.hpp"
#include "input/mouse.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

namespace {

using apptest::Session;
using pc98::MouseLeft;
using pc98::MouseRight;

// Text as the text layer shows it (UTF-8); the literals of this file are
// the program's Shift-JIS.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

constexpr int viewY = 16 * 11 + 8;  // text row 12, the selector's list
constexpr int placeX(int place) { return 8 * (17 + 14 * place); }

const std::string emptySongFile = " 120   0   0\r\n";
// Tempo 96, channel 9, voice 41; a quarter note on middle C (which has a
// ledger line) in step 0 and the key of three sharps in step 2.
const std::string songFile =
    "  96   9  41\r\n"
    "    5  e    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
    "    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n"
    "   1f  5    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The editor brought up on the software PC-9801 over a folder, as the main
// loop has it when it calls a command: pointer hidden.
class Editor {
 public:
  Editor() {
    resetRunState();
    started_ = startup() == 0;
    EXPECT_TRUE(started_);
    mouseHide();
  }
  ~Editor() {
    if (started_) shutdown();
  }

  // Points at a place of the list, then clicks it.
  Editor& choose(int place) {
    s.move(placeX(place), viewY).wait(30).down().wait(50).up().wait(50);
    return *this;
  }
  Editor& answer(pc98::MouseButton button) {
    s.wait(30).click(320, 300, button);
    return *this;
  }
  Editor& wait(int ms) {
    s.wait(ms);
    return *this;
  }
  Editor& type(const std::string& keys) {
    s.type(keys);
    return *this;
  }
  Editor& at(std::function<void(pc98::Machine&)> look) {
    s.at(std::move(look));
    return *this;
  }
  // Keeps row 13 as it is at this moment of the script.
  Editor& lookAtRow13(std::string& into) {
    return at([this, &into](pc98::Machine&) { into = s.textAt(13, 1, 77); });
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(s.folder.path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Row 13 from column 1 as the text layer shows it, blanks kept.
  static std::string row13With(int column, const std::string& text) {
    std::string row = std::string(size_t(column - 1), ' ') + text;
    return row;
  }
  // Columns 1..77 of a row, the part the commands print and blank (the
  // page bar stands in column 79), without trailing blanks.
  std::string row(int r) const { return trimmed(s.textAt(r, 1, 77)); }
  // A song in memory that the commands must keep or replace.
  void holdSong() {
    std::strcpy(resources.songName, "OLD");
    songHeader = {100, 2, 3};
    score.code[5][0] = 0x0007;
    score.place[5][0] = 0x10;
  }
  bool holdsThatSong() const {
    return std::strcmp(resources.songName, "OLD") == 0 && songHeader.tempo == 100 &&
           songHeader.channel == 2 && songHeader.voice == 3 && score.code[5][0] == 0x0007 &&
           score.place[5][0] == 0x10 && songLength() == 6;
  }
  int pixel(int x, int y) const { return s.machine.graphics().pixelIndex(0, x, y); }

  Session s;

 private:
  bool started_ = false;
};

// ---- load ----

TEST(LoadCommand, ConfirmedReadsTheFileAndShowsItsFirstPage) {
  Editor e;
  e.s.folder.write("SONG.SDT", songFile);
  e.holdSong();
  std::string prompt;
  e.choose(0).wait(30).at([&](pc98::Machine&) { prompt = e.s.textAt(12, 27, 27); });
  e.answer(MouseLeft);
  loadCommand();

  EXPECT_STREQ(resources.songName, "SONG");
  EXPECT_EQ(songHeader.tempo, 96);
  EXPECT_EQ(songHeader.channel, 9);
  EXPECT_EQ(songHeader.voice, 41);
  EXPECT_EQ(score.code[0][0], 5);
  EXPECT_EQ(score.code[5][0], 0);  // the old song is gone
  EXPECT_EQ(songLength(), 3);
  EXPECT_EQ(editorState.page, 0);
  EXPECT_EQ(editorState.keySignature, 5);  // the key drawn last on page 0
  EXPECT_EQ(prompt, utf8(u8"読込     SONG.SDT (右/中止)"));
  EXPECT_EQ(e.s.textAt(1, 5, 3), " 96");
  EXPECT_EQ(e.s.textAt(1, 11, 15), utf8(u8"CH=10   音色 42"));
  EXPECT_EQ(e.s.textAt(1, 31, 18), utf8(u8"【       SONG   】"));
  for (int r : {11, 12, 13}) EXPECT_EQ(e.row(r), "") << "row " << r;
  EXPECT_FALSE(e.s.machine.mouse().pointerShown());
}

TEST(LoadCommand, WhatIsKeptWhenTheSongIsNotReplaced) {
  struct Case {
    const char* what;
    std::function<void(Editor&)> script;
    std::string message;  // row 13 while the command waits, "" for none
  };
  const Case cases[] = {
      {"refused", [](Editor& e) { e.choose(0).answer(MouseRight); }, ""},
      {"cancelled in the list", [](Editor& e) { e.s.wait(30).type("\x1b"); }, ""},
      {"blank entry", [](Editor& e) { e.choose(2); }, ""},
      {"file cannot be opened",
       [](Editor& e) {
         e.s.machine.dos().injectFault(pc98::DosFaultOpen);
         e.choose(0).answer(MouseLeft).wait(30);
       },
       utf8(u8"ﾌｧｲﾙを開けません")},
      // The list is the first block the command obtains, the song read
      // beside the old one the second.
      {"no memory for the song read",
       [](Editor& e) {
         e.s.machine.heap().failAllocation(2);
         e.choose(0).answer(MouseLeft).wait(30);
       },
       utf8(u8"ﾒﾓﾘ不足(*score) [ﾘﾀｰﾝ]")},
  };
  for (const Case& c : cases) {
    Editor e;
    e.s.folder.write("SONG.SDT", songFile);
    e.holdSong();
    c.script(e);
    std::string seen;
    if (!c.message.empty()) {
      e.lookAtRow13(seen);
      if (c.message.find(utf8(u8"ﾘﾀｰﾝ")) != std::string::npos) {
        e.s.type("\r");
      } else {
        e.s.click(320, 300);
      }
    }
    loadCommand();
    EXPECT_TRUE(e.holdsThatSong()) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(trimmed(seen), std::string(26, ' ') + c.message) << c.what;
    }
    EXPECT_EQ(e.row(13), "") << c.what;
    EXPECT_EQ(e.s.textAt(1, 31, 18), utf8(u8"【  ＴＡＶＲＩ  】")) << c.what;
    EXPECT_EQ(e.s.machine.heap().blocks(), 2u + 7u + 8u) << c.what << ": Score and images only";
  }
}

// An empty or blank file gives an empty song under the same header, and is
// told as damaged: a song file always holds its header line.
TEST(LoadCommand, AFileWithoutNumbersGivesAnEmptySongUnderTheSameHeaderAndIsTold) {
  for (const char* file : {"", "  \r\n\r\n", "\x1a"}) {
    Editor e;
    e.s.folder.write("BLANK.SDT", file);
    e.holdSong();
    std::string seen;
    e.choose(0).answer(MouseLeft).wait(30);
    e.lookAtRow13(seen);
    e.s.click(320, 300);
    loadCommand();
    EXPECT_EQ(trimmed(seen), std::string(26, ' ') + utf8(u8"ﾌｧｲﾙが壊れています"));
    EXPECT_EQ(songLength(), 0);
    EXPECT_STREQ(resources.songName, "BLANK");
    EXPECT_EQ(songHeader.tempo, 100);
    EXPECT_EQ(songHeader.channel, 2);
    EXPECT_EQ(songHeader.voice, 3);
  }
}

TEST(LoadCommand, ASongReadOnlyInPartIsShownAndThenTold) {
  std::string tooLong = " 120   0   0\r\n";
  for (int i = 0; i < scoreCapacity + 1; ++i) {
    tooLong += "    5  e    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  }
  struct Case {
    const char* what;
    std::string file;
    std::string message;
    int length;
  };
  const Case cases[] = {
      {"damaged", songFile.substr(0, songFile.size() - 20), utf8(u8"ﾌｧｲﾙが壊れています"), 3},
      {"too long", tooLong, utf8(u8"ﾌｧｲﾙが長すぎます"), scoreCapacity},
  };
  for (const Case& c : cases) {
    Editor e;
    e.s.folder.write("SONG.SDT", c.file);
    e.holdSong();
    std::string seen, name;
    e.choose(0).answer(MouseLeft).wait(30);
    // The page is drawn and the header shows the song when the message comes.
    e.lookAtRow13(seen).at([&](pc98::Machine&) { name = e.s.textAt(1, 31, 18); });
    e.s.click(320, 300);
    loadCommand();
    EXPECT_EQ(trimmed(seen), std::string(26, ' ') + c.message) << c.what;
    EXPECT_EQ(name, utf8(u8"【       SONG   】")) << c.what;
    EXPECT_EQ(e.row(13), "") << c.what;
    EXPECT_STREQ(resources.songName, "SONG") << c.what;
    EXPECT_EQ(songLength(), c.length) << c.what;
    EXPECT_EQ(e.s.folder.read("SONG.SDT"), c.file) << c.what << ": the file is only read";
  }
}

// The screen after a load, from page on view with the column cursor at
// the given column and staff row.
std::vector<int> screenAfterLoad(int page, int column, int staffRow, int16_t mode) {
  Editor e;
  e.s.folder.write("SONG.SDT", songFile);
  loopState.paletteMode = mode;
  putImage(48, 16, resources.columnCursorImage, PutXor);  // off step 0
  loopState.cursorColumn = int16_t(column);
  loopState.cursorPageStep = int16_t(24 * staffRow + column);
  editorState.page = int16_t(page);
  drawPage();
  putImage(columnLeft(loopState.cursorColumn), rowTop(int16_t(staffRow)),
           resources.columnCursorImage, PutXor);
  e.choose(0).answer(MouseLeft);
  loadCommand();
  EXPECT_EQ(editorState.page, 0);
  std::vector<int> pixels;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) pixels.push_back(e.pixel(x, y));
  }
  return pixels;
}

TEST(LoadCommand, ShowsPageZeroWithTheColumnCursorWhereItStood) {
  const std::vector<int> fromPage3 = screenAfterLoad(3, 6, 1, 0);
  const std::vector<int> fromPage0 = screenAfterLoad(0, 6, 1, 0);
  EXPECT_TRUE(fromPage3 == fromPage0);
  auto at = [&](int x, int y) { return fromPage3[size_t(y * 640 + x)]; };
  // The ledger line of middle C in column 0 of the upper row.
  EXPECT_NE(at(columnLeft(0) + 10, rowTop(0) + 88), 0);
  // The cursor's marks (the ledger-line heights) in column 6 of the lower
  // row, and in no other column.
  EXPECT_NE(at(columnLeft(6) + 10, rowTop(1) + 32), 0);
  EXPECT_EQ(at(columnLeft(5) + 10, rowTop(1) + 32), 0);
  EXPECT_EQ(at(columnLeft(6) + 10, rowTop(0) + 32), 0);
}

// ---- a song loaded at start ----

struct LoadedState {
  std::string name;
  SongHeader header;
  int length = 0;
  std::vector<int> pixels;
  std::string headerRow;
};
LoadedState loadedState(Editor& e) {
  LoadedState l{resources.songName, songHeader, songLength(), {}, e.s.textAt(1, 1, 77)};
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) l.pixels.push_back(e.pixel(x, y));
  }
  return l;
}

TEST(LoadAtStart, AsAConfirmedLoadCommand) {
  LoadedState byCommand, atStart;
  {
    Editor e;
    e.s.folder.write("SONG.SDT", songFile);
    e.choose(0).answer(MouseLeft);
    loadCommand();
    byCommand = loadedState(e);
  }
  {
    Editor e;
    e.s.folder.write("SONG.SDT", songFile);
    const bool shown = e.s.machine.mouse().pointerShown();
    loadSongAtStart("SONG.SDT");
    atStart = loadedState(e);
    EXPECT_EQ(e.s.machine.mouse().pointerShown(), shown) << "the pointer as it was";
  }
  EXPECT_STREQ(atStart.name.c_str(), "SONG");
  EXPECT_EQ(atStart.header.tempo, 96);
  EXPECT_EQ(atStart.length, 3);
  EXPECT_EQ(atStart.name, byCommand.name);
  EXPECT_EQ(atStart.length, byCommand.length);
  EXPECT_EQ(atStart.headerRow, byCommand.headerRow);
  EXPECT_TRUE(atStart.pixels == byCommand.pixels);
}

TEST(LoadAtStart, ASongThatCannotBeReadIsToldAndTheEmptySongStays) {
  struct Case {
    const char* what;
    std::string fileName;
    std::string message;
  } cases[] = {
      {"missing", "NONE.SDT", utf8(u8"ﾌｧｲﾙを開けません")},
      {"a name longer than a song's name", std::string(80, 'L') + ".SDT",
       utf8(u8"ﾌｧｲﾙを開けません")},
      {"damaged: read as far as it goes", "SONG.SDT", utf8(u8"ﾌｧｲﾙが壊れています")},
  };
  for (const Case& c : cases) {
    Editor e;
    e.s.folder.write("SONG.SDT", songFile.substr(0, songFile.size() - 20));
    std::string seen;
    e.wait(30).lookAtRow13(seen);
    e.s.click(320, 300);
    loadSongAtStart(c.fileName.c_str());
    // (Row 13 also holds start-up's word on the glyph sheet this folder lacks.)
    EXPECT_EQ(seen.substr(26, c.message.size()), c.message) << c.what << ": " << seen;
    EXPECT_EQ(e.row(13), "") << c.what;
    if (c.fileName == "SONG.SDT") {
      EXPECT_STREQ(resources.songName, "SONG") << c.what;
      continue;
    }
    EXPECT_STREQ(resources.songName, "") << c.what;
    EXPECT_EQ(songLength(), 0) << c.what;
    EXPECT_EQ(e.s.textAt(1, 31, 18), utf8(u8"【  ＴＡＶＲＩ  】")) << c.what;
  }
}

TEST(LoadCommand, KeySignatureCellShowsInvertedWhileItIsTheActiveItem) {
  // The glyph sheet is blank here: the cell is blank when copied, filled
  // when inverted.
  const std::vector<int> copied = screenAfterLoad(0, 0, 0, 0);
  const std::vector<int> inverted = screenAfterLoad(0, 0, 0, 1);
  EXPECT_EQ(copied[size_t(380 * 640 + 10)], 0);
  EXPECT_NE(inverted[size_t(380 * 640 + 10)], 0);
}

// ---- save ----

TEST(SaveCommand, AnEmptySongWrittenThroughTheNewEntry) {
  // An empty folder: the list offers the new-name entry all the same.
  Editor e;
  std::string list, asking;
  e.wait(30).at([&](pc98::Machine&) { list = e.row(12); });
  e.choose(0).wait(30).at([&](pc98::Machine&) { asking = e.s.textAt(13, 31, 11); });
  e.s.type("\r").wait(30);
  e.answer(MouseLeft);
  saveCommand();
  EXPECT_EQ(list, utf8(u8"      保存       新規.SDT"));
  EXPECT_EQ(asking, "filename : ");
  EXPECT_EQ(e.files(), std::vector<std::string>{"TAVRI.SDT"});
  EXPECT_EQ(e.s.folder.read("TAVRI.SDT"), emptySongFile);
  EXPECT_STREQ(resources.songName, "TAVRI");
  // The header keeps what it showed.
  EXPECT_EQ(e.s.textAt(1, 31, 18), utf8(u8"【  ＴＡＶＲＩ  】"));
  for (int r : {11, 12, 13}) EXPECT_EQ(e.row(r), "") << "row " << r;
  EXPECT_TRUE(e.s.machine.textLayer().cursorShown == false);
}

TEST(SaveCommand, TypedNames) {
  struct Case {
    std::string typed;  // Shift-JIS, as keys
    std::string file;   // written, as the host names it
    std::string name;   // songName afterwards
  };
  // DOS keeps 8 bytes of a name, never half a double-byte character.
  std::string longName = "A";
  for (int i = 0; i < 50; ++i) longName += "あ";
  const Case cases[] = {
      {"SONG", "SONG.SDT", "SONG"},
      {"ソ", utf8(u8"ソ.SDT"), "ソ"},  // a second byte 0x5C is no separator
      {"ABCDEFGHI", "ABCDEFGH.SDT", "ABCDEFGH"},
      {"五文字の曲", utf8(u8"五文字の.SDT"), "五文字の"},
      {longName, utf8(u8"Aあああ.SDT"), "Aあああ"},
  };
  for (const Case& c : cases) {
    Editor e;
    e.s.folder.write(utf8(u8"新規.SDT"), emptySongFile);
    score.code[0][0] = 0x0105;
    std::string prompt;
    e.choose(0).wait(30).type(c.typed + "\r").wait(30);
    e.at([&](pc98::Machine&) { prompt = e.s.textAt(12, 27, 77 - 26); });
    e.answer(MouseLeft);
    saveCommand();
    EXPECT_EQ(std::string(resources.songName), c.name) << c.file;
    EXPECT_EQ(e.s.folder.read(c.file).substr(0, 14), emptySongFile) << c.file;
    EXPECT_EQ(e.files().size(), 2u) << c.file;
    if (c.typed == "ABCDEFGHI") {
      EXPECT_EQ(trimmed(prompt), utf8(u8"保存 ABCDEFGH.SDT (右/中止)"));
    }
  }
}

// Names that would leave the current directory, and names DOS could not
// hold: a '.' (the list would show the song as another), a space, a
// wildcard or another character DOS refuses.
TEST(SaveCommand, ANameDosCannotHoldIsRefused) {
  for (const char* typed : {"a/b", "..\\UP", "\\X", ".", "..", "SONG.X", "X.Y", "ABC...",
                            "two words", "A*", "B?", "C:D", "E|F", "G+H"}) {
    Editor e;
    e.s.folder.write(utf8(u8"新規.SDT"), emptySongFile);
    e.holdSong();
    std::string message;
    e.choose(0).wait(30).type(std::string(typed) + "\r").wait(50);
    e.lookAtRow13(message);
    e.s.click(320, 300);
    saveCommand();
    EXPECT_EQ(trimmed(message), std::string(26, ' ') + utf8(u8"ﾌｧｲﾙ名が正しくありません")) << typed;
    EXPECT_EQ(e.row(13), "") << typed;
    EXPECT_EQ(e.files(), std::vector<std::string>{utf8(u8"新規.SDT")}) << typed;
    EXPECT_TRUE(e.holdsThatSong()) << typed;
  }
}

TEST(SaveCommand, RefusedOrCancelledWritesNothingAndKeepsTheName) {
  const std::function<void(Editor&)> scripts[] = {
      [](Editor& e) { e.choose(1).answer(MouseRight); },  // A.SDT, refused
      [](Editor& e) {
        e.choose(0).type("NEW\r").wait(30).answer(MouseRight);
      },                                                            // new name, refused
      [](Editor& e) { e.s.wait(30).click(320, 300, MouseRight); },  // list cancelled
  };
  for (const auto& script : scripts) {
    Editor e;
    e.s.folder.write("A.SDT", "OLD\r\n");
    e.holdSong();
    script(e);
    saveCommand();
    EXPECT_TRUE(e.holdsThatSong());
    EXPECT_EQ(e.files(), std::vector<std::string>{"A.SDT"});
    EXPECT_EQ(e.s.folder.read("A.SDT"), "OLD\r\n");
  }
}

TEST(SaveCommand, OverAnExistingFile) {
  Editor e;
  e.s.folder.write("A.SDT", "OLD\r\n");
  e.holdSong();
  e.choose(1).answer(MouseLeft);  // place 0 is the offered new-name entry
  saveCommand();
  EXPECT_STREQ(resources.songName, "A");
  std::string expected = " 100   2   3\r\n";
  const std::string empty = "    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  for (int i = 0; i < 5; ++i) expected += empty;
  expected += "    7 10    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";
  EXPECT_EQ(e.s.folder.read("A.SDT"), expected);
}

TEST(SaveCommand, AFailedSaveKeepsTheOldFileAndSaysSo) {
  struct Case {
    const char* what;
    std::function<void(pc98::Dos&)> fault;
  };
  const Case cases[] = {
      {"create", [](pc98::Dos& d) { d.injectFault(pc98::DosFaultCreate); }},
      {"write", [](pc98::Dos& d) { d.injectFault(pc98::DosFaultWrite); }},
      {"second write", [](pc98::Dos& d) { d.injectFault(pc98::DosFaultWrite, 2); }},
      {"disk full", [](pc98::Dos& d) { d.limitWrittenBytes(20); }},
      {"commit", [](pc98::Dos& d) { d.injectFault(pc98::DosFaultCommit); }},
      {"close", [](pc98::Dos& d) { d.injectFault(pc98::DosFaultClose); }},
      {"rename", [](pc98::Dos& d) { d.injectFault(pc98::DosFaultRename); }},
  };
  for (const Case& c : cases) {
    Editor e;
    e.s.folder.write("A.SDT", "OLD\r\n");
    e.holdSong();
    c.fault(e.s.machine.dos());
    std::string message;
    e.choose(1).answer(MouseLeft).wait(30);
    e.lookAtRow13(message);
    e.s.click(320, 300);
    saveCommand();
    EXPECT_EQ(trimmed(message), std::string(26, ' ') + utf8(u8"ﾌｧｲﾙを保存できません")) << c.what;
    EXPECT_EQ(e.row(13), "") << c.what;
    EXPECT_EQ(e.s.folder.read("A.SDT"), "OLD\r\n") << c.what;
    EXPECT_EQ(e.files(), std::vector<std::string>{"A.SDT"}) << c.what;
    EXPECT_TRUE(e.holdsThatSong()) << c.what;
  }
}

// ---- erase and quit ----

TEST(EraseCommand, ConfirmedStartsAnEmptySong) {
  Editor e;
  e.holdSong();
  editorState = {2, 3, -1, 1, 2, 1, 5, 1, 77};
  loopState.currentSymbol = 21;
  loopState.lastPaletteCell = 21;
  loopState.paletteMode = 2;
  mouseSetCursorShape(1, 0, editToolPointerShape);
  // The column cursor moved to column 7 of the lower row.
  putImage(48, 16, resources.columnCursorImage, PutXor);
  loopState.cursorColumn = 7;
  loopState.cursorPageStep = 31;
  putImage(columnLeft(7), rowTop(1), resources.columnCursorImage, PutXor);

  std::string question;
  bool shown = false;
  e.s.wait(30).at([&](pc98::Machine& m) {
    question = e.s.textAt(13, 33, 14);
    shown = m.mouse().pointerShown();
  });
  e.answer(MouseLeft);
  eraseCommand();

  EXPECT_EQ(question, utf8(u8"消去 (右/中止)"));
  EXPECT_TRUE(shown);
  EXPECT_FALSE(e.s.machine.mouse().pointerShown());
  EXPECT_EQ(songLength(), 0);
  EXPECT_STREQ(resources.songName, "");
  EXPECT_EQ(songHeader.tempo, 120);
  EXPECT_EQ(songHeader.channel, 0);
  EXPECT_EQ(songHeader.voice, 0);
  const EditorState expected{0, 0, 1, 0, 0, 0, 0, 0, 77};  // the play start stays
  EXPECT_EQ(std::memcmp(&editorState, &expected, sizeof expected), 0);
  EXPECT_EQ(loopState.currentSymbol, 5);
  EXPECT_EQ(loopState.lastPaletteCell, 5);
  EXPECT_EQ(loopState.paletteMode, 0);
  EXPECT_EQ(loopState.cursorColumn, 7);
  EXPECT_EQ(loopState.cursorPageStep, 31);
  EXPECT_EQ(e.s.machine.mouse().shape.hotY, 1);  // the arrow again
  EXPECT_EQ(e.s.machine.mouse().shape.rows[2], 0x7F00);
  // The screen composed anew, header and cursor included.
  EXPECT_EQ(e.s.textAt(1, 5, 3), "120");
  EXPECT_EQ(e.s.textAt(1, 31, 18), utf8(u8"【  ＴＡＶＲＩ  】"));
  EXPECT_EQ(e.row(13), "");
  EXPECT_NE(e.pixel(columnLeft(7) + 10, rowTop(1) + 32), 0);
  EXPECT_EQ(e.pixel(columnLeft(0) + 10, rowTop(0) + 32), 0);
}

TEST(EraseCommand, RefusedChangesNothing) {
  Editor e;
  e.holdSong();
  editorState.page = 4;
  loopState.currentSymbol = 21;
  e.answer(MouseRight);
  eraseCommand();
  EXPECT_TRUE(e.holdsThatSong());
  EXPECT_EQ(editorState.page, 4);
  EXPECT_EQ(loopState.currentSymbol, 21);
  EXPECT_EQ(e.row(13), "");
}

TEST(QuitCommand, TheAnswerDecidesAndTheLeftButtonWins) {
  struct Case {
    const char* what;
    std::function<void(Session&)> answer;
    bool quits;
  };
  const Case cases[] = {
      {"left", [](Session& s) { s.click(320, 300, MouseLeft); }, true},
      {"right", [](Session& s) { s.click(320, 300, MouseRight); }, false},
      {"both at once",
       [](Session& s) { s.down(MouseRight).down(MouseLeft).wait(50).up(MouseLeft).up(MouseRight); },
       true},
  };
  for (const Case& c : cases) {
    Editor e;
    std::string question;
    e.s.wait(30).at([&](pc98::Machine&) { question = e.s.textAt(13, 33, 14); });
    e.s.wait(30);
    c.answer(e.s);
    EXPECT_EQ(quitCommand(), c.quits) << c.what;
    EXPECT_EQ(question, utf8(u8"終了 (右/中止)")) << c.what;
    EXPECT_EQ(e.row(13), "") << c.what;
    EXPECT_FALSE(e.s.machine.mouse().pointerShown()) << c.what;
    EXPECT_TRUE(e.files().empty()) << c.what << ": nothing is written";
  }
}

TEST(Confirmation, WaitsForTheButtonHeldFromBeforeToGoUp) {
  // The left button still down from the click that chose: it must go up
  // and come down again before it confirms; a right press decides first.
  Editor e;
  e.s.down(MouseLeft).wait(100).up(MouseLeft).wait(30).click(320, 300, MouseRight);
  EXPECT_FALSE(confirmationWait());
}

}  // namespace
