// UTF-8 in and out at the edges of each sequence length, broken and cut
// sequences, and UTF-16 with its surrogate pairs.
#include "machine/utf8.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, EachLengthAtItsEdgesRoundTrips) {
  struct Case {
    char32_t c;
    std::string bytes;
  };
  const Case cases[] = {
      {U'\x7F', "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc98::utf8Of(c.c), c.bytes) << std::hex << uint32_t(c.c);
    EXPECT_EQ(pc98::utf8Length(uint8_t(c.bytes[0])), c.bytes.size());
    size_t i = 0;
    EXPECT_EQ(pc98::nextUtf8(c.bytes, i), int64_t(c.c));
    EXPECT_EQ(i, c.bytes.size());
    EXPECT_EQ(pc98::onlyUtf8Character(c.bytes), c.c);
  }
}

TEST(Utf8, BrokenAndCutSequencesAreNoCharacter) {
  const std::string cases[] = {
      "\x80",          // a continuation byte alone
      "\xF8\x88\x80",  // no sequence begins with F8
      "\xE2\x82",      // cut off by the end
      "\xE2\x41\x41",  // a continuation byte missing
  };
  for (const std::string& s : cases) {
    size_t i = 0;
    EXPECT_EQ(pc98::nextUtf8(s, i), -1) << s;
    EXPECT_EQ(i, 0u) << s;
    EXPECT_EQ(pc98::onlyUtf8Character(s), 0u) << s;
  }
  EXPECT_EQ(pc98::onlyUtf8Character("ab"), 0u);  // two characters
  EXPECT_EQ(pc98::utf8Length(0x80), 1u);
}

TEST(Utf16, SurrogatePairsStrayBytesAndTheEnd) {
  std::vector<uint8_t> out;
  pc98::appendUtf16le(out, "A\xC3\xA9\xF0\x9F\x98\x80\xFF");
  const std::vector<uint8_t> expected = {0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0xFF, 0, 0, 0};
  EXPECT_EQ(out, expected);
}

}  // namespace
