/*
 * Runs tables of small C++ sources through convertSource and compares the whole output, or for
 * sources it must refuse, the start of the error. A last test calls findLiterals directly, since a
 * line number that is off by one would show in the conversions only through an error text.
 */
#include "tools/programtexts/literals.hpp"

#include <gtest/gtest.h>

namespace programtexts {
namespace {

struct ConvertCase {
  const char* what;
  const char* source;
  // Both bytes of a double-byte character are expected in octal, even where the second is plain
  // ASCII: 新 is 90 56, so \220\126, not \220V.
  const char* converted;
};

// 音 is 89 b9, ｱ is b1, 新規 is 90 56 8b 4b in Shift-JIS.
const ConvertCase convertCases[] = {
    {"plain text", "f(\"音\");", "f(\"\\211\\271\");"},
    {"a digit after the escape stays a digit", "\"ｱ12\"", "\"\\26112\""},
    {
        "escapes kept as written",
        "\"\\\"新\\\\規\\n\"",
        "\"\\\"\\220\\126\\\\\\213\\113\\n\"",
    },
    {"half-width katakana character", "char c = 'ｱ';", "char c = '\\261';"},
    {"comments keep their text", "// 音 \"x\"\n/* 'ｱ */ \"ｱ\"", "// 音 \"x\"\n/* 'ｱ */ \"\\261\""},
    {"digit separators are no quotes", "int n = 1'000'000; f(\"ｱ\"); int m = 0x1'0;",
     "int n = 1'000'000; f(\"\\261\"); int m = 0x1'0;"},
    {"u8 and wide literals are no program texts", "u8\"音\" L\"音\" u'ｱ' U\"ｱ\" \"ｱ\"",
     "u8\"音\" L\"音\" u'ｱ' U\"ｱ\" \"\\261\""},
    {"raw literals with a prefix stay", "u8R\"x(音\")x\" \"ｱ\"", "u8R\"x(音\")x\" \"\\261\""},
    {"an apostrophe in an include line", "#include \"it's.hpp\"\n\"ｱ\"",
     "#include \"it's.hpp\"\n\"\\261\""},
    {"a macro's text", "#define NAME \"新規\"", "#define NAME \"\\220\\126\\213\\113\""},
    {"identifier ending in a prefix letter", "fooL\"ｱ\"", "fooL\"\\261\""},
    {"ASCII only is left as it is", "\"abc\" 'd'", "\"abc\" 'd'"},
};

TEST(ProgramTexts, ConvertsOrdinaryLiteralsOnly) {
  for (const ConvertCase& c : convertCases) {
    std::string out;
    std::string error;
    // ASSERT ends the test at the first refused row, so the rows after it go unchecked until that
    // one converts.
    ASSERT_TRUE(convertSource(c.source, out, error)) << c.what << ": " << error;
    EXPECT_EQ(out, c.converted) << c.what;
  }
}

struct RefusedCase {
  const char* what;
  const char* source;
  // Only the beginning of the message, line number included; the wording after it may change
  // freely.
  const char* error;
};

const RefusedCase refusedCases[] = {
    {"no Shift-JIS form", "x;\n\"€\"", "2: no Shift-JIS form"},
    {"double-byte character literal", "'音'", "1: a character literal holds more than one"},
    {"unprefixed raw literal", "\n\nR\"(音)\"", "3: a raw string literal"},
};

TEST(ProgramTexts, RefusesTextsItCannotWriteWithTheirLine) {
  for (const RefusedCase& c : refusedCases) {
    std::string out;
    std::string error;
    EXPECT_FALSE(convertSource(c.source, out, error)) << c.what;
    EXPECT_TRUE(error.starts_with(c.error)) << c.what << ": " << error;
  }
}

TEST(ProgramTexts, LiteralsKeepTheirLines) {
  const auto found = findLiterals("\"a\\\nb\"\n/* \n */ 'c'\n// \"d\"\nR\"(\n)\" \"e\"");
  // Must stop here on a mismatch: the loop indexes both four-element arrays by found's size.
  ASSERT_EQ(found.size(), 4u);
  const int lines[] = {1, 4, 6, 7};
  const LiteralKind kinds[] = {LiteralString, LiteralCharacter, LiteralOther, LiteralString};
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].line, lines[i]) << i;
    EXPECT_EQ(found[i].kind, kinds[i]) << i;
  }
}

}  // namespace
}  // namespace programtexts
