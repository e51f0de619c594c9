#include "machine/textlayer/console.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "machine/sjis.hpp"

namespace {

using pc98::TextLayer;

// Console output as the program sends it: Shift-JIS bytes, written here
// in UTF-8. "\x1b" sequences and "\x86\xa8" pass through unchanged.
std::string sjis(const std::string& utf8) {
  std::string out;
  size_t start = 0;
  while (start < utf8.size()) {
    // Keep raw bytes the code page cannot say in UTF-8 (the page-bar line).
    const size_t raw = utf8.find("\x86\xa8", start);
    const size_t end = raw == std::string::npos ? utf8.size() : raw;
    auto converted = pc98::utf8ToSjis(utf8.substr(start, end - start));
    EXPECT_TRUE(converted) << utf8;
    out += converted.value_or("");
    if (raw == std::string::npos) break;
    out += "\x86\xa8";
    start = raw + 2;
  }
  return out;
}

struct Screen {
  TextLayer text;
  pc98::Console console{text};
  std::string echo;

  Screen& print(const std::string& utf8) {
    const std::string bytes = sjis(utf8);
    console.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &echo);
    return *this;
  }
  Screen& raw(const std::string& bytes) {
    console.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &echo);
    return *this;
  }
  std::string row(int r) const {  // counted from 1
    std::istringstream lines(text.rowsUtf8());
    std::string line;
    for (int i = 0; i < r; ++i) std::getline(lines, line);
    return line;
  }
  // Cursor as the program counts it: row and column from 1.
  std::pair<int, int> cursor() const { return {text.row + 1, text.column + 1}; }
};

TEST(Console, CursorSequencesPlaceTheText) {
  struct Case {
    const char* what;
    const char* output;
    int row;
    std::string text;
    std::pair<int, int> cursor;
  } cases[] = {
      {"move", "\x1b[3;5Hab", 3, "    ab", {3, 7}},
      {"move with missing parameters", "\x1b[;4Hx\x1b[Hy", 1, "y  x", {1, 2}},
      {"f like H", "\x1b[2;2fz", 2, " z", {2, 3}},
      {"right", "\x1b[5;1Ha\x1b[3Cb", 5, "a   b", {5, 6}},
      {"right stops at the edge", "\x1b[1;79H\x1b[9Cq", 1, std::string(79, ' ') + "q", {1, 80}},
      {"up, down, left", "\x1b[10;10H\x1b[2A\x1b[3D\x1b[Bk", 9, "      k", {9, 8}},
      {"newline goes to column 1", "\x1b[4;20Hab\ncd", 5, "cd", {5, 3}},
      {"carriage return", "\x1b[4;1Habc\rX", 4, "Xbc", {4, 2}},
      {"backspace", "\x1b[4;1Habc\b\bY", 4, "aYc", {4, 3}},
      {"save and restore", "\x1b[6;6H\x1b[s\x1b[1;1H\x1b[uw", 6, "     w", {6, 7}},
      {"positions beyond the screen are clamped",
       "\x1b[99;99Hm",
       24,
       std::string(79, ' ') + "m",
       {24, 80}},
  };
  for (const Case& c : cases) {
    Screen s;
    s.print(c.output);
    EXPECT_EQ(s.row(c.row), c.text) << c.what;
    EXPECT_EQ(s.cursor(), c.cursor) << c.what;
  }
}

TEST(Console, EraseSequences) {
  const std::string full(80, 'x');
  struct Case {
    const char* what;
    const char* sequence;
    std::string row3;
    std::string row4;
  } cases[] = {
      // The program blanks message rows from column 77.
      {"1K from column 77", "\x1b[4;77H\x1b[1K", "xxxxxxxxxx", std::string(77, ' ') + "xxx"},
      {"K erases to the end", "\x1b[4;3H\x1b[K", "xxxxxxxxxx", "xx"},
      {"0K likewise", "\x1b[4;3H\x1b[0K", "xxxxxxxxxx", "xx"},
      {"2K erases the row", "\x1b[4;3H\x1b[2K", "xxxxxxxxxx", ""},
      {"J erases to the end of the screen", "\x1b[3;5H\x1b[J", "xxxx", ""},
      {"1J erases up to the cursor", "\x1b[4;2H\x1b[1J", "", "  " + std::string(78, 'x')},
  };
  for (const Case& c : cases) {
    Screen s;
    s.print("\x1b[3;1Hxxxxxxxxxx\x1b[4;1H").print(full);
    s.print(c.sequence);
    EXPECT_EQ(s.row(3), c.row3) << c.what;
    EXPECT_EQ(s.row(4), c.row4) << c.what;
  }
}

TEST(Console, ClearScreenBlanksEverythingAndHomesTheCursor) {
  Screen s;
  s.print("\x1b[10;10Habc\x1b[25;1H").print("\x1b[2J");
  EXPECT_EQ(s.text.rowsUtf8(), std::string(25, '\n'));
  EXPECT_EQ(s.cursor(), std::make_pair(1, 1));
}

TEST(Console, WideAndNarrowCharactersTakeTheirColumns) {
  Screen s;
  // Header texts of the editor: half-width katakana one column each,
  // kanji two, the page-bar line one.
  s.print("\x1b[1;1Hﾏｳｽ|\x1b[2;1H音色|\x1b[3;1H△|\x1b[4;79H\x86\xa8|");
  EXPECT_EQ(s.row(1), "ﾏｳｽ|");
  EXPECT_EQ(s.text.cells[0][3].code, '|');
  EXPECT_EQ(s.row(2), "音色|");
  EXPECT_EQ(s.text.cells[1][4].code, '|');
  EXPECT_EQ(s.text.cells[1][0].part, pc98::TextCellLeft);
  EXPECT_EQ(s.text.cells[1][1].part, pc98::TextCellRight);
  EXPECT_EQ(s.text.cells[2][2].code, '|');
  EXPECT_EQ(s.text.cells[3][78].code, 0x86A8);
  EXPECT_EQ(s.text.cells[3][79].code, '|');
  EXPECT_EQ(s.row(4), std::string(78, ' ') + "│|");
}

TEST(Console, ErasingHalfOfAWideCharacterTakesAllOfIt) {
  Screen s;
  // 消 sits in columns 76-77: erasing up to 77 and up to 76 both remove it.
  s.print("\x1b[12;76H消終\x1b[12;77H\x1b[1K");
  EXPECT_EQ(s.row(12), std::string(77, ' ') + "終");
  s.print("\x1b[13;76H消終\x1b[13;76H\x1b[1K");
  EXPECT_EQ(s.row(13), std::string(77, ' ') + "終");
  // Writing over the right half of a wide character blanks its left half.
  s.print("\x1b[14;1H音色\x1b[14;2Hx");
  EXPECT_EQ(s.row(14), " x色");
}

TEST(Console, ACharacterSplitBetweenWritesIsJoined) {
  Screen s;
  const std::string bytes = sjis("音");
  s.raw(bytes.substr(0, 1)).raw(bytes.substr(1));
  EXPECT_EQ(s.row(1), "音");
  EXPECT_EQ(s.cursor(), std::make_pair(1, 3));
}

TEST(Console, WrappingAndScrolling) {
  Screen s;
  // A wide character that does not fit in the last column goes to the
  // next row; writing the last column does not scroll before more comes.
  s.print("\x1b[1;80H音");
  EXPECT_EQ(s.row(2), "音");
  s.print("\x1b[24;80Hz");
  EXPECT_EQ(s.row(24), std::string(79, ' ') + "z");
  EXPECT_EQ(s.row(2), "音");
  s.print("y");  // wraps: with the function-key line shown, row 24 is the last
  EXPECT_EQ(s.row(1), "音");
  EXPECT_EQ(s.row(24), "y");
  s.print("\x1b[>1h\x1b[25;1Hlast\n");  // without it, 25 rows
  EXPECT_EQ(s.row(24), "last");
}

TEST(Console, Attributes) {
  struct Case {
    const char* sequence;
    uint8_t attribute;
  } cases[] = {
      {"\x1b[30m", 0},
      {"\x1b[37m", pc98::textWhite},
      {"\x1b[31m", 1},
      {"\x1b[34m", 4},
      {"\x1b[47m", pc98::textWhite | pc98::textReverse},
      {"\x1b[40m", pc98::textReverse},
      {"\x1b[47m\x1b[30m", 0},  // a colour ends reverse: the file selector's normal entries
      {"\x1b[7m", pc98::textWhite | pc98::textReverse},
      {"\x1b[32;7m", 2 | pc98::textReverse},
      {"\x1b[31m\x1b[m", pc98::textWhite},
      {"\x1b[8m", pc98::textWhite | pc98::textSecret},
  };
  for (const Case& c : cases) {
    Screen s;
    s.print(c.sequence).print("a");
    EXPECT_EQ(s.text.cells[0][0].attribute, c.attribute) << &c.sequence[1];
  }
}

TEST(Console, FunctionKeyLineAndCursorSwitches) {
  Screen s;
  EXPECT_TRUE(s.text.functionKeysShown);
  EXPECT_TRUE(s.text.cursorShown);
  s.print("\x1b[>1h\x1b[>5h");
  EXPECT_FALSE(s.text.functionKeysShown);
  EXPECT_FALSE(s.text.cursorShown);
  s.print("\x1b[>5l");
  EXPECT_TRUE(s.text.cursorShown);
  s.print("\x1b[25;1H\x1b[>1l");  // the line comes back over row 25: the cursor moves up
  EXPECT_TRUE(s.text.functionKeysShown);
  EXPECT_EQ(s.cursor().first, 24);
  EXPECT_EQ(s.row(1), "");  // none of it printed
}

TEST(Console, EchoIsTheTextWithoutSequences) {
  Screen s;
  s.print("\x1b[>5l\x1b[>1l\x1b[2J\x1b[37mTAVRI.EXE Ver.1.06\n");
  s.print("ﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)\n");
  EXPECT_EQ(s.echo,
            "TAVRI.EXE Ver.1.06\nﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)\n");
}

TEST(Console, MalformedInputIsHarmless) {
  Screen s;
  // An unknown sequence, a very long parameter list with huge values, a
  // sequence cut by a control byte, a lone lead byte.
  s.raw("\x1b[5;5Z\x1b[1;2;3;4;5;6;7;8;9;10;99999999999H");
  s.raw("\x1b[3;1Ha\x1b[12\nb");
  s.raw("\x1b[6;1H\x81 c");
  EXPECT_EQ(s.row(3), "a");
  EXPECT_EQ(s.row(4), "b");
  EXPECT_EQ(s.row(6), "\uFFFD c");
}

}  // namespace
