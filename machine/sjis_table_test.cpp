// The table conversions (the web page's) against iconv's CP932 (the native
// build's), for every code and every character of the code page.
#include <iconv.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "machine/sjis.hpp"
#include "machine/utf8.hpp"

namespace {

// Each call opens its own descriptor, so no conversion state carries over from one case to the
// next. A conversion iconv rejects becomes nullopt, which compares equal to the nullopt of the
// table functions.
std::optional<std::string> iconvConvert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  // Closed before the result is tested, so the failing path releases the descriptor as well.
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}

TEST(CodePageTable, EveryCodeConvertsAsIconvConvertsIt) {
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    // Without a lead byte in front, the two bytes would be two characters and not one code. Lone
    // lead bytes such as 0x81 stay in the loop as one-byte input.
    if (code > 0xFF && !pc98::isSjisLeadByte(uint8_t(code >> 8))) continue;
    std::string bytes;
    if (code > 0xFF) bytes += char(code >> 8);
    bytes += char(code & 0xFF);
    ASSERT_EQ(pc98::sjisToUtf8(bytes), iconvConvert("UTF-8", "CP932", bytes)) << std::hex << code;
  }
}

TEST(CodePageTable, EveryCharacterConvertsAsIconvConvertsIt) {
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text = pc98::utf8Of(c);
    ASSERT_EQ(pc98::utf8ToSjis(text), iconvConvert("CP932", "UTF-8", text)) << std::hex << c;
  }
}

TEST(CodePageTable, TextsAndBrokenInputAsIconv) {
  const std::string sjisCases[] = {
      "\x90\x56\x8b\x4b.SDT",
      "\xb1\xb2 abc",
      "\x90",              // a lead byte with no trail
      "\x81\x60\x86\xa8",  // a wave dash; the page bar's code
      "",
      "MINUET.SDT",
      "a\\b~\x7f\x01",  // ASCII alone, as it is
      "ABC\x82\xa0",    // ASCII, then a pair
  };
  for (const std::string& s : sjisCases) {
    EXPECT_EQ(pc98::sjisToUtf8(s), iconvConvert("UTF-8", "CP932", s)) << s;
  }
  const std::string utf8Cases[] = {
      "新規.SDT", "ｱｲ abc", "\xe6\x96",   "\xff",          "€",
      "😀",        "",       "MINUET.SDT", "a\\b~\x7f\x01", "ABCあ",
  };
  for (const std::string& s : utf8Cases) {
    EXPECT_EQ(pc98::utf8ToSjis(s), iconvConvert("CP932", "UTF-8", s)) << s;
  }
  EXPECT_EQ(pc98::sjisCharToUnicode(0x90, 0x56), U'新');
  EXPECT_EQ(pc98::sjisCharToUnicode(0xB1), U'ｱ');
  EXPECT_EQ(pc98::sjisCharToUnicode(0xFF), 0u);
}

}  // namespace
