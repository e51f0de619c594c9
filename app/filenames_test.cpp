#include "app/filenames.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNames, CutNeverSplitsADoubleByteCharacter) {
  struct Case {
    std::string name;
    int maxBytes;
    std::string cut;
  };
  const Case cases[] = {
      {"ABCDEF", 4, "ABCD"}, {"ABC", 79, "ABC"}, {"A新規", 3, "A新"},  // 新 fits whole
      {"A新規", 4, "A新"},                      // 規 would be split: it goes whole
      {"新規", 1, ""},       {"ｱｲｳ", 2, "ｱｲ"},  // half-width katakana are one byte
      {"AB\x90", 79, "AB"},                     // a lead byte without its second byte
      {"ソA", 2, "ソ"},  // 0x83 0x5C: the second byte is no separator to cut at
  };
  for (const Case& c : cases) {
    std::string buffer = c.name;
    fileNameCut(buffer.data(), c.maxBytes);
    EXPECT_EQ(std::string(buffer.c_str()), c.cut) << c.name << " to " << c.maxBytes;
  }
}

TEST(FileNames, ANameStaysInTheCurrentDirectory) {
  struct Case {
    const char* name;
    bool inFolder;
  };
  const Case
      cases
          [] =
              {
                  {"SONG", true},    {"SONG.X", true},  {"新規", true},
                  {"ソ", true},    // its second byte is 0x5C, yet no separator
                  {"表示", true},  // 表 = 0x95 0x5C
                  {"a/b", false},    {"..\\UP", false}, {"\\", false},
                  {"/tmp/x", false}, {".", false},      {"..", false},
                  {"...", true},     {".A", true},
              };
  for (const Case& c : cases) EXPECT_EQ(fileNameInFolder(c.name), c.inFolder) << c.name;
}

TEST(FileNames, ATypedNameDosHoldsAsABase) {
  struct Case {
    const char* name;
    bool holds;
  };
  const Case cases[] = {
      {"SONG", true}, {"新規", true},    {"ソ", true},    {"ABCDEFGHIJK", true}, {"A_B-C~1!", true},
      {"ｱｲｳ", true},  {"SONG.X", false}, {".A", false},   {"two words", false},  {"A*", false},
      {"B?", false},  {"C:D", false},    {"E|F", false},  {"G+H", false},        {"I,J", false},
      {"K;L", false}, {"M=N", false},    {"O[P]", false}, {"Q<R>", false},       {"\"S\"", false},
      {"a/b", false}, {"T\x7f", false},  {"U\tV", false}, {"AB\x90", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fileNameDosHolds(c.name), c.holds) << c.name;
}

TEST(FileNames, EqualAsMsDosComparesThem) {
  EXPECT_TRUE(fileNameEqual("新規.SDT", "新規.sdt"));
  EXPECT_TRUE(fileNameEqual("song.sdt", "SONG.SDT"));
  EXPECT_FALSE(fileNameEqual("SONG.SDT", "SONG.SD"));
  EXPECT_FALSE(fileNameEqual("SONG", "SONGS"));
  // Second bytes are not letters: 0x83 0x61 (ヂ) and 0x83 0x41 (ア) differ.
  EXPECT_FALSE(fileNameEqual("\x83\x61", "\x83\x41"));
}

}  // namespace
