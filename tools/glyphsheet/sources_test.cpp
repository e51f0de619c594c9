/*
 * Runs short source texts through the parser and the sheet builder, then checks either single
 * pixels of the sheet or the exact text of the refusal. Both stages report through one error
 * string, so a table of faults can mix those found while parsing with those found while drawing.
 * Fonts are filled in by hand, so no font file is read.
 */
#include "tools/glyphsheet/sources.hpp"

#include <gtest/gtest.h>

#include <string>

namespace glyphsheet {
namespace {

bool build(const std::string& text, Bitmap& sheet, std::string& error, const Font* font = nullptr) {
  SheetSources sources;
  // A parse that fails skips the drawing, so its message is the one the caller sees.
  return parseSources("test.txt", text, sources, error) && buildSheet(sources, font, sheet, error);
}

TEST(GlyphSources, APictureIsDrawnAtEachOfItsPlacements) {
  Bitmap sheet;
  std::string error;
  ASSERT_TRUE(
      build("// two dots\n"
            "picture dots\n"
            "to rest.11 +1+2\n"
            "to key.3 +22+38\n"
            "#.\n"
            ".#\n",
            sheet, error))
      << error;
  // The build above succeeded, so both names are in the layout and the lookups give a rectangle.
  const SheetRect& rest = *findSheetRect("rest.11");
  const SheetRect& key = *findSheetRect("key.3");
  EXPECT_TRUE(sheet.get(rest.x1 + 1, rest.y1 + 2));
  EXPECT_TRUE(sheet.get(rest.x1 + 2, rest.y1 + 3));
  EXPECT_FALSE(sheet.get(rest.x1 + 2, rest.y1 + 2));
  EXPECT_TRUE(sheet.get(key.x1 + 22, key.y1 + 38));
  EXPECT_TRUE(sheet.get(key.x1 + 23, key.y1 + 39));
  // Two dots at two placements make four; the sum would show a stray pixel that the single checks
  // miss.
  int drawn = 0;
  for (uint8_t p : sheet.pixels) drawn += p;
  EXPECT_EQ(drawn, 4);
}

// The copy stands first in the text yet must carry the finished row: #### loses columns 1 and 2 to
// the knockout at +1, leaving #..#. In the other lettering the advance is 16 - 14 = 2, so two
// glyphs fill columns 0 to 3 and column 4 stays clear.
TEST(GlyphSources, LetteringAndCopiesComeAfterThePictures) {
  Font font;
  FontGlyph wide{16, std::vector<uint16_t>(16, 0)};
  wide.rows[0] = 0xC000;  // pixels 0 and 1 of the top row
  // Font::find looks in this map before the font file's data, so the empty hex is not asked for
  // this glyph.
  font.glyphs[U'\u4E00'] = wide;
  Bitmap sheet;
  std::string error;
  // A block of four, knocked out by the glyph's two pixels, then copied.
  ASSERT_TRUE(
      build("copy header.spinner +0+0 4x1 to header.tempo +10+5\n"
            "picture block\n"
            "to header.spinner\n"
            "####\n"
            "text header.spinner +1+0 knockout \xE4\xB8\x80\n"
            "text header.spinner +0+3 gap -14 \xE4\xB8\x80\xE4\xB8\x80\n",
            sheet, error, &font))
      << error;
  const SheetRect& spinner = *findSheetRect("header.spinner");
  const SheetRect& tempo = *findSheetRect("header.tempo");
  const bool expected[4] = {true, false, false, true};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(sheet.get(spinner.x1 + x, spinner.y1), expected[x]) << x;
    EXPECT_EQ(sheet.get(tempo.x1 + 10 + x, tempo.y1 + 5), expected[x]) << x;
  }
  // gap -14 puts the second glyph two columns after the first.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(sheet.get(spinner.x1 + x, spinner.y1 + 3), x < 4) << x;
}

TEST(GlyphSources, FaultsAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A picture that does not fit is reported at its picture line, not at the 'to' line: 5 + 2 = 7
  // columns exceed the 6 of bar.22. The last case has no font either, so bad UTF-8 must be
  // reported ahead of the missing font.
  const Case cases[] = {
      {"picture a\nto note.11.0.0\n#\n", "test.txt:2: no rectangle is named note.11.0.0"},
      {"picture a\nto bar.22 +5+0\n##\n",
       "test.txt:1: picture 'a' 2x1 at +5+0 of bar.22 (6x81) does not fit"},
      {"picture a\nto bar.22\n#\n##\n", "test.txt:4: row is 2 wide, the picture 1"},
      {"picture a\nto bar.22\n#\nto bar.23\n", "test.txt:4: 'to' lines come before the rows"},
      {"picture a\n#\n", "test.txt:2: a picture needs a 'to' line before its rows"},
      {"#.#\n", "test.txt:1: a picture row outside a picture"},
      {"picture a\nto bar.22\n\n", "test.txt:3: picture 'a' has no rows"},
      {"picture a\nto bar.22 5,5\n#\n", "test.txt:2: bad offset 5,5"},
      {"copy bar.22 +0+0 7x1 to bar.23 +0+0\n",
       "test.txt:1: copy source 7x1 at +0+0 of bar.22 (6x81) does not fit"},
      {"draw bar.22\n", "test.txt:1: not a picture row or a known line: draw bar.22"},
      {"text bar.22 +0+0 \xFF\n", "test.txt:1: the text is not UTF-8"},
  };
  for (const Case& c : cases) {
    Bitmap sheet;
    std::string error;
    EXPECT_FALSE(build(c.text, sheet, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(GlyphSources, LetteringOutsideItsRectangleOrWithoutAGlyphIsRefused) {
  Font font;
  // With width 8, bit 0 is pixel 7, which lies outside the 6 columns of bar.22.
  FontGlyph narrow{8, std::vector<uint16_t>(16, 0x01)};  // the rightmost column
  font.glyphs[U'x'] = narrow;
  struct Case {
    const char* text;
    const Font* font;
    const char* message;
  };
  // The last case letters a glyph the font above does hold, so only the null font can be the
  // reason.
  const Case cases[] = {
      {"text bar.22 +0+0 x\n", &font, "test.txt:1: the lettering reaches outside bar.22"},
      {"text header.tempo +0+0 y\n", &font, "test.txt:1: the font has no glyph U+0079"},
      {"text header.tempo +0+0 x\n", nullptr, "test.txt:1: lettering needs the font"},
  };
  for (const Case& c : cases) {
    Bitmap sheet;
    std::string error;
    EXPECT_FALSE(build(c.text, sheet, error, c.font)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

}  // namespace
}  // namespace glyphsheet
