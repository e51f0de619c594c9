#include "score/rendering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "app/startup.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "machine/testing/recording_machine.hpp"
#include "score/composition.hpp"
#include "score/song.hpp"
#include "score/testing/screen_model.hpp"

namespace {

using namespace screentest;

constexpr ScreenRect columnBackground = {400, 0, 423, 175};

// The editor brought up over the synthetic sheet: composed screen, empty
// Score, column cursor on column 0.
class Rendering : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    machine_.recordPortReads = false;
    machine_.onInt33 = [](pc98::Registers& r) {
      if (r.ax == 0) r.ax = 0xFFFF, r.bx = 0;
    };
    loadSyntheticSheet(machine_);
    resetRunState();
    ASSERT_EQ(startup(), 0);
  }
  void TearDown() override { shutdown(); }

  void place(int step, int slot, uint16_t code, uint8_t placeByte) {
    score.code[step][slot] = code;
    score.place[step][slot] = placeByte;
  }

  pc98::RecordingMachine machine_;
};

// The empty column j on the expected page, as the wipe leaves it.
void wipe(Picture& p, int j) {
  putSheet(p, columnBackground, 48 + 24 * (j % 24), 16 + 176 * (j / 24), PutCopy);
}

// What one symbol should leave: sheet rectangles put with PutOr at given
// places (the triplet mark comes from its button image) and ledger lines.
struct Put {
  ScreenRect from;  // on the sheet; x1 = -1: the triplet button image
  int x, y;
};
constexpr ScreenRect tripletMark = {-1, 0, 0, 0};

ScreenRect glyph(int x, int y) {
  return {int16_t(x), int16_t(y), int16_t(x + 23), int16_t(y + 39)};
}
ScreenRect modifier(int x, int y) {
  return {int16_t(x), int16_t(y), int16_t(x + 8), int16_t(y + 13)};
}
ScreenRect barLine(int x) { return {int16_t(x), 48, int16_t(x + 5), 128}; }

struct SymbolCase {
  const char* what;
  int column;
  uint16_t code;
  uint8_t place;
  std::vector<Put> puts;
  std::vector<int> ledgerRows;  // y of lines from x 51 + 24c to 68 + 24c
};

// Each symbol's glyphs and ledger lines, by its code and place byte.
const SymbolCase SymbolCases[] = {
    {"quarter note at middle C", 0, 5, 14, {{glyph(120, 0), 48, 74}}, {104}},
    {"the same, stem down", 0, 5, 14 + 128, {{glyph(120, 40), 48, 99}}, {104}},
    {"variant 1", 0, 5, 14 + 32, {{glyph(120, 80), 48, 74}}, {104}},
    {"variant 2 stands 8 to the right", 0, 5, 14 + 64, {{glyph(120, 160), 56, 74}}, {104}},
    {"variant 2 stem down, 7 to the left", 0, 5, 14 + 64 + 128, {{glyph(120, 200), 41, 99}}, {104}},
    {"variant 3 from sheet row 280", 0, 5, 14 + 96 + 128, {{glyph(120, 280), 48, 99}}, {104}},
    {"whole note at A5", 3, 1, 2, {{glyph(24, 0), 120, 26}}, {56}},
    {"thirty-second note at B5", 3, 10, 1 + 128, {{glyph(240, 40), 120, 47}}, {56}},
    {"kind 0 in grid column 0", 0, 0x8000, 10, {{glyph(0, 0), 48, 58}}, {}},
    {"whole rest at C6", 0, 11, 0, {{glyph(24, 240), 48, 27}}, {48, 56}},
    {"a rest has one form", 0, 20, 5 + 128, {{glyph(240, 240), 48, 47}}, {}},
    {"rest at C2", 1, 15, 28, {{glyph(120, 240), 72, 139}}, {152, 160}},
    {"tie", 0, 21, 10, {{glyph(264, 0), 48, 56}}, {}},
    {"tie, stem down", 0, 21, 10 + 128, {{glyph(264, 40), 48, 83}}, {}},
    {"tie at E2", 0, 21, 26, {{glyph(264, 0), 48, 120}}, {152}},
    {"bar line 1", 0, 22, 22, {{barLine(527), 66, 64}}, {}},
    {"bar line 2 in row 1", 30, 23, 23, {{barLine(569), 210, 240}}, {}},
    {"flat with octave up",
     0,
     5 + 256 + 1024,
     10,
     {{glyph(120, 0), 48, 58}, {modifier(490, 280), 48, 80}},
     {}},
    {"sharp", 0, 5 + 512, 10, {{glyph(120, 0), 48, 58}, {modifier(393, 280), 48, 80}}, {}},
    {"natural with octave down",
     0,
     5 + 768 + 2048,
     10,
     {{glyph(120, 0), 48, 58}, {modifier(441, 295), 48, 80}},
     {}},
    {"octave up alone",
     0,
     5 + 1024,
     10,
     {{glyph(120, 0), 48, 58}, {modifier(416, 280), 48, 80}},
     {}},
    {"sharp with octave down, variant 2 stem down",
     0,
     5 + 512 + 2048,
     10 + 64 + 128,
     {{glyph(120, 200), 41, 83}, {modifier(465, 295), 47, 78}},
     {}},
    {"variant 2 stem up keeps the modifier in place",
     0,
     5 + 256,
     10 + 64,
     {{glyph(120, 160), 56, 58}, {modifier(393, 295), 48, 80}},
     {}},
    {"octave shift 3 alone draws no modifier", 0, 5 + 3072, 10, {{glyph(120, 0), 48, 58}}, {}},
    {"natural with octave shift 3 draws a natural",
     0,
     5 + 768 + 3072,
     10,
     {{glyph(120, 0), 48, 58}, {modifier(368, 295), 48, 80}},
     {}},
    {"rest with a flat",
     0,
     12 + 256,
     10,
     {{glyph(48, 240), 48, 67}, {modifier(393, 295), 48, 80}},
     {}},
    {"triplet", 0, 5 + 4096, 10, {{glyph(120, 0), 48, 58}, {tripletMark, 51, 58}}, {}},
    {"triplet, stem down",
     0,
     5 + 4096,
     10 + 128,
     {{glyph(120, 40), 48, 83}, {tripletMark, 43, 102}},
     {}},
    {"no triplet mark on variant 1", 0, 5 + 4096, 10 + 32, {{glyph(120, 80), 48, 58}}, {}},
    {"no triplet mark on variant 2", 0, 5 + 4096, 10 + 64 + 128, {{glyph(120, 200), 41, 83}}, {}},
    {"page column 47", 47, 5, 14, {{glyph(120, 0), 600, 250}}, {280}},
    {"page column 47, variant 2", 47, 7, 14 + 64, {{glyph(168, 160), 608, 250}}, {280}},
    {"position 31 in row 1",
     24,
     5 + 256 + 4096,
     31 + 128,
     {{glyph(120, 40), 48, 343}, {modifier(393, 295), 48, 340}, {tripletMark, 43, 362}},
     {}},
    {"kinds 24..30 draw only their modifier and ledger lines",
     0,
     24 + 256,
     0,
     {{modifier(393, 295), 48, 40}},
     {48, 56}},
    {"kind 29 at middle C", 0, 29, 14, {}, {104}},
};

TEST_F(Rendering, SymbolsAreDrawnFromTheirGlyphs) {
  for (const SymbolCase& c : SymbolCases) {
    SCOPED_TRACE(c.what);
    clearScore();
    const int step = c.column;  // page 0
    place(step, 3, c.code, c.place);

    Picture expected = pageOf(machine_, 0);
    wipe(expected, c.column);
    for (const Put& put : c.puts) {
      if (put.from.x1 < 0)
        putBlock(expected, composition.tripletButtonImage, put.x, put.y, PutOr);
      else
        putSheet(expected, put.from, put.x, put.y, PutOr);
    }
    const int c24 = c.column % 24;
    for (int y : c.ledgerRows) horizontal(expected, 51 + 24 * c24, 68 + 24 * c24, y, 7);

    drawColumn(int16_t(c.column), int16_t(step));
    EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "");
    EXPECT_EQ(machine_.drawingPage, 0);
  }
}

TEST_F(Rendering, SlotsAreDrawnTogetherWhereverTheyStand) {
  // Slots need not be contiguous; every occupied one is drawn.
  place(5, 0, 5, 10);
  place(5, 4, 13, 20);
  place(5, 7, 21, 3);
  Picture expected = pageOf(machine_, 0);
  wipe(expected, 5);
  putSheet(expected, glyph(120, 0), 168, 58, PutOr);
  putSheet(expected, glyph(72, 240), 168, 107, PutOr);
  putSheet(expected, glyph(264, 0), 168, 28, PutOr);
  drawColumn(5, 5);
  EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "");
}

TEST_F(Rendering, EmptyStepsAndColumnsOutsideThePage) {
  // An empty step leaves the bare staff column: the cursor on column 0 and
  // anything else there is wiped.
  Picture expected = pageOf(machine_, 0);
  wipe(expected, 0);
  drawColumn(0, 0);
  EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "");

  // A step outside the Score is drawn as an empty one.
  place(0, 0, 5, 10);
  for (int s : {-1, scoreCapacity, 32767}) {
    drawColumn(0, int16_t(s));
    EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "") << "step " << s;
  }

  // Columns outside 0..47 draw nothing at all.
  machine_.clearCalls();
  for (int j : {48, -1, 100}) drawColumn(int16_t(j), 0);
  EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "");
  EXPECT_TRUE(machine_.calls.empty());
}

TEST(LedgerLines, PositionsThatNeedThem) {
  pc98::RecordingMachine m;
  attachMachine(&m);
  // Column 5 of row 1: x 171..188, t = 192.
  for (int p = 0; p <= 31; ++p) {
    for (auto& plane : m.planes[0]) plane.assign(pc98::planeBytes, 0);
    drawLedgerLines(int16_t(p), 5, 1);
    std::vector<int> rows;
    if (p == 0) rows = {224, 232};
    if (p == 1 || p == 2) rows = {232};
    if (p == 14) rows = {280};
    if (p == 26 || p == 27) rows = {328};
    if (p == 28) rows = {328, 336};
    Picture expected;
    for (int y : rows) horizontal(expected, 171, 188, y, 7);
    EXPECT_EQ(difference(expected, pageOf(m, 0)), "") << "position " << p;
  }
}

TEST_F(Rendering, KeySignatureSymbolsSetTheKey) {
  struct Case {
    int column;
    uint8_t place;
    int key;                // keySignature afterwards
    std::vector<int> tops;  // where the glyph stands
  };
  const Case cases[] = {
      {0, 3, 3, {54, 110}},  // sharps stand 8 higher than flats
      {0, 2, 2, {62, 118}},
      {30, 14, 14, {238, 294}},  // row 1
      {47, 13, 13, {230, 286}},
      {0, 0, 0, {}},        // no key: nothing drawn, no ledger lines of position 0
      {0, 20, 0, {}},       // outside the table: no key
      {0, 3 + 128, 0, {}},  // the whole byte is the key, as playback reads it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("place " + std::to_string(c.place) + " in column " + std::to_string(c.column));
    clearScore();
    editorState.keySignature = 7;
    place(c.column, 0, KeySignature, c.place);
    Picture expected = pageOf(machine_, 0);
    wipe(expected, c.column);
    const ScreenRect glyphRect = keySignatureGlyphRect(int16_t(c.key));
    for (int top : c.tops) putSheet(expected, glyphRect, 48 + 24 * (c.column % 24), top, PutOr);

    drawColumn(int16_t(c.column), int16_t(c.column));
    EXPECT_EQ(editorState.keySignature, c.key);
    EXPECT_TRUE(blockHoldsSheet(resources.cornerCellImage, glyphRect));
    EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "");
    EXPECT_EQ(machine_.drawingPage, 0);
  }
}

TEST_F(Rendering, DrawPageDrawsTheStepsOfThePageShown) {
  editorState.page = 2;
  place(95, 0, 5, 14);             // page 1, not shown
  place(96, 0, 5, 14);             // column 0
  place(100, 0, KeySignature, 5);  // column 4
  place(120, 2, 11, 0);            // column 24, row 1
  place(130, 0, KeySignature, 2);  // column 34: the last key drawn
  place(143, 0, 22, 22);           // column 47
  place(144, 0, KeySignature, 9);  // page 3, not shown

  Picture expected = pageOf(machine_, 0);
  for (int j = 0; j < 48; ++j) wipe(expected, j);
  putSheet(expected, glyph(120, 0), 48, 74, PutOr);
  horizontal(expected, 51, 68, 104, 7);
  putSheet(expected, keySignatureGlyphRect(5), 144, 54, PutOr);
  putSheet(expected, keySignatureGlyphRect(5), 144, 110, PutOr);
  putSheet(expected, glyph(24, 240), 48, 203, PutOr);
  horizontal(expected, 51, 68, 224, 7);
  horizontal(expected, 51, 68, 232, 7);
  putSheet(expected, keySignatureGlyphRect(2), 288, 238, PutOr);
  putSheet(expected, keySignatureGlyphRect(2), 288, 294, PutOr);
  putSheet(expected, barLine(527), 618, 240, PutOr);

  drawPage();
  EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "");
  EXPECT_EQ(editorState.keySignature, 2);
  EXPECT_TRUE(blockHoldsSheet(resources.cornerCellImage, keySignatureGlyphRect(2)));
}

TEST_F(Rendering, EveryPlaceByteOfAFileIsDrawnOnTheScreen) {
  // A file may hold any place byte: positions 29..31 and variant 3 too.
  // Every glyph must still land on the screen (the raster operations put
  // nothing that would not), in the first and in the last column. Each
  // code below draws one thing only: a glyph (the ignored top bit keeps
  // kind 0 from being an empty slot), a modifier glyph, or the triplet
  // mark, which only variant 0 gets.
  auto planesNow = [this] {
    std::vector<uint8_t> all;
    for (int p = 0; p < 3; ++p)
      all.insert(all.end(), machine_.planes[0][p].begin(), machine_.planes[0][p].end());
    return all;
  };
  auto restorePlanes = [this](const std::vector<uint8_t>& all) {
    for (int p = 0; p < 3; ++p) {
      std::copy(all.begin() + p * pc98::planeBytes, all.begin() + (p + 1) * pc98::planeBytes,
                machine_.planes[0][p].begin());
    }
  };
  std::vector<uint16_t> codes;
  for (int kind = 0; kind <= 23; ++kind) codes.push_back(uint16_t(0x8000 | kind));
  codes.push_back(24 | 0x0700);  // a natural with octave up on a kind that draws no glyph
  codes.push_back(24 | 0x1000);  // the triplet mark alone
  for (int j : {0, 47}) {
    clearScore();
    drawColumn(int16_t(j), int16_t(j));
    const std::vector<uint8_t> wiped = planesNow();
    for (uint16_t code : codes) {
      for (int placeByte = 0; placeByte < 256; ++placeByte) {
        if (code == (24 | 0x1000) && placeVariant(uint8_t(placeByte)) != 0) continue;
        place(j, 0, code, uint8_t(placeByte));
        restorePlanes(wiped);  // glyphs reach beyond the column the wipe clears
        drawColumn(int16_t(j), int16_t(j));
        ASSERT_NE(planesNow(), wiped)
            << "code " << code << " place " << placeByte << " column " << j;
        ASSERT_EQ(machine_.drawingPage, 0);
      }
    }
  }
}

TEST_F(Rendering, DrawingNeverChangesTheScore) {
  place(0, 0, 5 + 256 + 4096, 10 + 64 + 128);
  place(0, 1, KeySignature, 20);
  place(1, 7, 0xFFFF, 0xFF);
  const std::vector<uint16_t> codes(&score.code[0][0],
                                    &score.code[0][0] + scoreCapacity * slotsPerStep);
  const std::vector<uint8_t> places(&score.place[0][0],
                                    &score.place[0][0] + scoreCapacity * slotsPerStep);
  drawPage();
  EXPECT_EQ(
      std::vector<uint16_t>(&score.code[0][0], &score.code[0][0] + scoreCapacity * slotsPerStep),
      codes);
  EXPECT_EQ(
      std::vector<uint8_t>(&score.place[0][0], &score.place[0][0] + scoreCapacity * slotsPerStep),
      places);
}

}  // namespace
