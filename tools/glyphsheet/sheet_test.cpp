// The committed glyph sheet: drawn from its sources, and its pictures fit
// the places where the editor puts them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "tools/glyphsheet/bitmap.hpp"
#include "tools/glyphsheet/layout.hpp"
#include "tools/glyphsheet/sources.hpp"

namespace glyphsheet {
namespace {

const std::string dataDir = std::string(TAVRI_SOURCE_DIR) + "/data";

std::vector<uint8_t> committedBytes() {
  std::ifstream in(dataDir + "/TAVRI.GDT", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const Bitmap& sheet() {
  static const Bitmap committed = unpackSheet(committedBytes());
  return committed;
}

const SheetRect& rect(const std::string& name) {
  const SheetRect* r = findSheetRect(name);
  EXPECT_TRUE(r) << name;
  static const SheetRect none;
  return r ? *r : none;
}

bool ink(const std::string& name, int x, int y) {
  const SheetRect& r = rect(name);
  return x >= 0 && y >= 0 && x < r.width() && y < r.height() && sheet().get(r.x1 + x, r.y1 + y);
}

// The buffers the editor cuts from the sheet by its own rectangles hold the
// sheet's pictures exactly: the rectangles are the layout's, and those that
// only size a buffer are as large as every picture cut into it.
TEST(SheetLayout, TheEditorsRectanglesAreTheSheets) {
  struct Case {
    const char* name;
    ScreenRect rect;
    bool sizeOnly;
  };
  const Case cases[] = {
      {"column.empty", columnBackgroundRect, false},
      {"column.cursor", columnCursorRect, false},
      {"palette.row", paletteRowSheetRect, false},
      {"key.0", noKeySignatureRect, false},
      {"edit.0", editToolIconSheetRect, false},
      {"bar.22", barLineGlyphRect, false},
      {"note.5.0.0", symbolGlyphRect, true},
      {"rest.15", symbolGlyphRect, true},
      {"tie.0", symbolGlyphRect, true},
      {"bar.23", barLineGlyphRect, true},
      {"mod.sharp", modifierGlyphRect, true},
      {"mod.natural.down", modifierGlyphRect, true},
      {"header.buttons", headerButtonsSheetRects[LanguageJapanese], false},
      {"header.buttons.en", headerButtonsSheetRects[LanguageEnglish], false},
      {"edit.0.en", editToolIconSheetRects[LanguageEnglish], false},
  };
  for (const Case& c : cases) {
    const SheetRect& r = rect(c.name);
    const int width = c.rect.x2 - c.rect.x1 + 1, height = c.rect.y2 - c.rect.y1 + 1;
    EXPECT_EQ(r.width(), width) << c.name;
    EXPECT_EQ(r.height(), height) << c.name;
    if (!c.sizeOnly) {
      EXPECT_EQ(r.x1, c.rect.x1) << c.name;
      EXPECT_EQ(r.y1, c.rect.y1) << c.name;
    }
  }
}

// Ink of a rectangle put at (dx, dy) of a scratch frame, as the editor puts
// it with OR.
struct Frame {
  Bitmap bits{120, 160};
  void put(const std::string& name, int dx, int dy) {
    const SheetRect& r = rect(name);
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x)
        if (sheet().get(r.x1 + x, r.y1 + y)) bits.set(dx + x, dy + y);
  }
  bool touches(const Frame& other) const {
    for (int y = 0; y < bits.height; ++y)
      for (int x = 0; x < bits.width; ++x)
        if (bits.get(x, y))
          for (int ny = y - 1; ny <= y + 1; ++ny)
            for (int nx = x - 1; nx <= x + 1; ++nx)
              if (other.bits.get(nx, ny)) return true;
    return false;
  }
};

std::string note(int kind, int form, int variant) {
  return "note." + std::to_string(kind) + "." + std::to_string(form) + "." +
         std::to_string(variant);
}

TEST(GlyphSheet, TheCommittedSheetIsWhatTheSourcesDraw) {
  Bitmap drawn;
  std::string error;
  ASSERT_TRUE(buildSheetFromFolder(dataDir + "/glyphs", TAVRI_UNIFONT, drawn, error)) << error;
  const std::vector<uint8_t> committed = committedBytes();
  ASSERT_EQ(committed.size(), size_t(sheetBytes));
  EXPECT_TRUE(packSheet(drawn) == committed)
      << "data/TAVRI.GDT differs from data/glyphs: run `cmake --build build --target glyphsheet`";
}

TEST(GlyphSheet, NothingIsDrawnOutsideTheRectangles) {
  for (int y = 0; y < sheetHeight; ++y)
    for (int x = 0; x < sheetWidth; ++x) {
      if (!sheet().get(x, y)) continue;
      bool inside = false;
      for (const SheetRect& r : sheetLayout()) inside = inside || r.contains(x, y);
      ASSERT_TRUE(inside) << "stray pixel at (" << x << "," << y << ")";
    }
}

// The column is put at the top of a staff row (screen y 16 or 192); the
// staff lines are drawn across the screen at 64..96 and 112..144.
TEST(GlyphSheet, TheEmptyColumnMeetsTheStaffLines) {
  for (int y = 0; y < 176; ++y) {
    const bool staffLine =
        (y >= 48 && y <= 80 && y % 8 == 0) || (y >= 96 && y <= 128 && y % 8 == 0);
    for (int x = 0; x < 24; ++x) ASSERT_EQ(ink("column.empty", x, y), staffLine) << x << "," << y;
  }
}

// Put 48 lines below the column's top, a bar line's 81 rows reach from the
// top treble line to the bottom bass line.
TEST(GlyphSheet, BarLinesSpanTheGrandStaff) {
  for (const char* bar : {"bar.22", "bar.23"}) {
    int columns = 0;
    for (int x = 0; x < 6; ++x) {
      int rows = 0;
      for (int y = 0; y < 81; ++y) rows += ink(bar, x, y);
      EXPECT_TRUE(rows == 0 || rows == 81) << bar << " column " << x << " is broken";
      columns += rows == 81;
    }
    EXPECT_GT(columns, 0) << bar;
  }
}

// The head (left of a stem-up stem, right of a stem-down one) is centred
// on row 30 of form 0 and row 5 of form 1: the pitch line once put.
TEST(GlyphSheet, NoteHeadsAreCentredOnThePitchLine) {
  for (int kind = 1; kind <= 10; ++kind)
    for (int form = 0; form <= 1; ++form)
      for (int variant = 0; variant <= 2; ++variant) {
        const std::string name = note(kind, form, variant);
        const int x1 = form == 0 ? 0 : 9, x2 = form == 0 ? 14 : 23;
        const int y1 = form == 0 ? 20 : 0, y2 = form == 0 ? 39 : 10;
        int top = -1, bottom = -1;
        for (int y = y1; y <= y2; ++y)
          for (int x = x1; x <= x2; ++x)
            if (ink(name, x, y)) {
              if (top < 0) top = y;
              bottom = y;
            }
        ASSERT_GE(top, 0) << name << " has no head";
        EXPECT_EQ(top + bottom, form == 0 ? 2 * noteHeadRowUp : 2 * noteHeadRowDown) << name;
      }
}

// The accidental or octave glyph and the triplet mark are put beside the
// note they belong to: put where the editor puts them, they never touch it.
TEST(GlyphSheet, MarksBesideANoteNeverTouchIt) {
  const char* modifiers[] = {"mod.up",        "mod.down",       "mod.flat",        "mod.flat.up",
                             "mod.flat.down", "mod.sharp",      "mod.sharp.up",    "mod.sharp.down",
                             "mod.natural",   "mod.natural.up", "mod.natural.down"};
  const int x = 40, y0 = 40;  // the column's left edge and the glyph anchor
  for (int kind = 1; kind <= 10; ++kind)
    for (int form = 0; form <= 1; ++form)
      for (int variant = 0; variant <= 1; ++variant) {
        Frame glyph;
        glyph.put(note(kind, form, variant), x, form == 0 ? y0 : y0 + 25);
        for (const char* m : modifiers) {
          Frame mark;
          mark.put(m, x, y0 + 22);
          EXPECT_FALSE(mark.touches(glyph)) << m << " at " << note(kind, form, variant);
        }
        if (variant == 0) {
          Frame triplet;
          triplet.put("button.triplet", form == 0 ? x + 3 : x - 5, form == 0 ? y0 : y0 + 44);
          EXPECT_FALSE(triplet.touches(glyph)) << "triplet mark at " << note(kind, form, variant);
        }
      }
}

// A key signature is put at t + 38 (sharps) or t + 46 (flats) and 56 lines
// lower: any line it carries must fall on staff lines in both places.
TEST(GlyphSheet, KeySignatureLinesFallOnTheStaffLines) {
  auto staffLine = [](int y) {
    return y % 8 == 0 && ((y >= 48 && y <= 80) || (y >= 96 && y <= 128));
  };
  for (int key = 1; key <= 14; ++key) {
    const std::string name = "key." + std::to_string(key);
    const int top = key % 2 ? 38 : 46;
    for (int y = 0; y < 40; ++y) {
      int width = 0;
      for (int x = 0; x < 24; ++x) width += ink(name, x, y);
      if (width < 24) continue;
      EXPECT_TRUE(staffLine(top + y) && staffLine(top + 56 + y)) << name << " row " << y;
    }
  }
}

// The cursor is put with XOR over a column: it must leave the column's
// staff lines whole and cover only a little of it.
TEST(GlyphSheet, TheColumnCursorLeavesTheColumnReadable) {
  int drawn = 0;
  for (int y = 0; y < 176; ++y)
    for (int x = 0; x < 24; ++x) {
      drawn += ink("column.cursor", x, y);
      if (ink("column.empty", x, y)) {
        EXPECT_FALSE(ink("column.cursor", x, y)) << x << "," << y;
      }
    }
  EXPECT_LT(drawn, 24 * 176 / 8);
}

// Turning the stems replaces the mark of palette cell 21 by one form of the
// tie or the other; the palette row must start out with the first.
TEST(GlyphSheet, ThePaletteTieMarkIsTheTiesFirstForm) {
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 21; ++x)
      EXPECT_EQ(ink("palette.tie.mark", x, y), ink("tie.mark.0", x, y)) << x << "," << y;
}

// The play, load and save pictures stand each inside its hit region
// (screen x 424..473, 474..505, 506..538; the picture is put at 424), in
// every language.
TEST(GlyphSheet, HeaderButtonsStandInTheirHitRegions) {
  const int regions[3][2] = {{424, 473}, {474, 505}, {506, 538}};
  for (const char* name : {"header.buttons", "header.buttons.en"}) {
    std::vector<std::pair<int, int>> runs;  // screen columns of ink, run by run
    for (int x = 0; x < rect(name).width(); ++x) {
      bool column = false;
      for (int y = 0; y < 16; ++y) column = column || ink(name, x, y);
      if (!column) continue;
      const int screenX = 424 + x;
      if (!runs.empty() && runs.back().second == screenX - 1) {
        runs.back().second = screenX;
      } else {
        runs.push_back({screenX, screenX});
      }
    }
    ASSERT_EQ(runs.size(), 3u) << name;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(runs[i].first, regions[i][0]) << name << " " << i;
      EXPECT_LE(runs[i].second, regions[i][1]) << name << " " << i;
    }
  }
}

// The edit-tool icons of the English face have the frame and the pictures
// of the Japanese ones; only the lettering below them differs.
TEST(GlyphSheet, EnglishEditToolIconsKeepThePictures) {
  constexpr int letteringTop = 17;
  for (int m = 0; m <= 2; ++m) {
    const std::string ja = "edit." + std::to_string(m), en = ja + ".en";
    ASSERT_EQ(rect(ja).width(), rect(en).width());
    ASSERT_EQ(rect(ja).height(), rect(en).height());
    bool lettered = false;
    for (int y = 0; y < rect(ja).height(); ++y)
      for (int x = 0; x < rect(ja).width(); ++x) {
        const bool frame =
            x == 0 || y == 0 || x == rect(ja).width() - 1 || y == rect(ja).height() - 1;
        if (y < letteringTop || frame) {
          EXPECT_EQ(ink(ja, x, y), ink(en, x, y)) << en << " " << x << "," << y;
        } else {
          lettered = lettered || ink(en, x, y);
        }
      }
    EXPECT_TRUE(lettered) << en;
  }
}

}  // namespace
}  // namespace glyphsheet
