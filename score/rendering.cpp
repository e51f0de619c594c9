#include "score/rendering.hpp"

#include "base/resources.hpp"
#include "display/graphics.hpp"
#include "display/raster.hpp"
#include "score/composition.hpp"
#include "score/song.hpp"

namespace {

// Glyph rectangles of the sheet, all 24 x 40 but the bar lines (6 x 81).
// Notes: kind k (0..10) in grid column k, variant v and form f in rows
// 80v + 40f; kind 0, which the editor never writes, takes grid column 0,
// and variant 3 the sheet rows 240..319. Rests: kinds 11..20 in grid
// columns 1..10 at y 240, one form for both.
constexpr int16_t glyphWidth = 24, glyphHeight = 40;
constexpr int16_t variantRows = 80, formRows = 40;
constexpr int16_t restTop = 240;
constexpr ScreenRect TieGlyphs[2] = {{264, 0, 287, 39}, {264, 40, 287, 79}};
constexpr ScreenRect BarLineGlyphs[2] = {{527, 48, 532, 128}, {569, 48, 574, 128}};

ScreenRect glyphAt(int16_t x, int16_t y) {
  return {x, y, int16_t(x + glyphWidth - 1), int16_t(y + glyphHeight - 1)};
}
ScreenRect noteGlyph(int kind, int variant, int form) {
  return glyphAt(int16_t(24 * kind), int16_t(variantRows * variant + formRows * form));
}
ScreenRect restGlyph(int kind) { return glyphAt(int16_t(24 * (kind - 10)), restTop); }

// Modifier glyphs, 9 x 14, by their top-left corner: the accidental and
// the octave shift shown together as one glyph. Octave shift 3 is never
// written and draws as no shift.
struct Corner {
  int16_t x, y;
};
constexpr Corner noModifier = {-1, -1};
constexpr Corner ModifierGlyphs[4][3] = {
    // no shift     octave up     octave down
    {noModifier, {416, 280}, {416, 295}},  // no accidental
    {{393, 295}, {490, 280}, {490, 295}},  // flat
    {{393, 280}, {465, 280}, {465, 295}},  // sharp
    {{368, 295}, {441, 280}, {441, 295}},  // natural
};
constexpr int16_t modifierWidth = 9, modifierHeight = 14;

Corner modifierGlyph(uint16_t code) {
  const int shift = codeOctaveShift(code);
  return ModifierGlyphs[codeAccidental(code)][shift == 3 ? 0 : shift];
}

// Ledger lines: 18 pixels wide, 3 pixels in from the column's left edge.
constexpr int16_t ledgerLeft = 51, ledgerRight = 68, ledgerColour = 7;
constexpr int16_t ledgerA5 = 40, ledgerC6 = 32, ledgerC4 = 88, ledgerE2 = 136, ledgerC2 = 144;

void cut(const ScreenRect& r, ImageBlock* block) { getImage(r.x1, r.y1, r.x2, r.y2, block); }

// A key-signature symbol: the key is its whole place byte, as playback
// reads it, and a byte outside 0..14 is no key. The key becomes the
// current key and its glyph goes into the key-signature cell's image; the
// glyph stands on both staves of the row, sharps 8 pixels higher than
// flats.
void drawKeySignature(int key, int16_t x, int16_t t) {
  const int16_t v = int16_t(keyInRange(key));
  editorState.keySignature = v;
  cutFromSheet(keySignatureGlyphRect(v), resources.cornerCellImage);
  if (v == 0) return;
  const int16_t top = int16_t(v % 2 ? t + 38 : t + 46);
  putImage(x, top, resources.cornerCellImage, PutOr);
  putImage(x, int16_t(top + 56), resources.cornerCellImage, PutOr);
}

void drawSymbol(uint16_t code, uint8_t place, int16_t c, int16_t r) {
  const int kind = codeKind(code);
  const int p = placePosition(place);
  const int v = placeVariant(place);
  const int f = placeStemDown(place);
  const int16_t x = columnLeft(c), t = rowTop(r);
  const int16_t y0 = int16_t(t + 2 + 4 * p);
  const Corner modifier = modifierGlyph(code);
  const bool hasModifier = modifier.x >= 0;

  selectDrawingPage(1);
  if (kind <= ThirtySecond) {
    cut(noteGlyph(kind, v, f), resources.symbolWorkImage);
  } else if (isRestKind(kind)) {
    cut(restGlyph(kind), resources.symbolWorkImage);
  } else if (kind == Tie) {
    cut(TieGlyphs[f], resources.symbolWorkImage);
  } else if (kind == BarLine1 || kind == BarLine2) {
    cut(BarLineGlyphs[kind - BarLine1], resources.narrowWorkImage);
  }
  if (hasModifier) {
    getImage(modifier.x, modifier.y, int16_t(modifier.x + modifierWidth - 1),
             int16_t(modifier.y + modifierHeight - 1), composition.modifierWorkImage);
  }
  selectDrawingPage(0);

  if (kind <= ThirtySecond) {
    const int16_t shift = v == 2 ? (f ? -7 : 8) : 0;  // variant 2 stands aside
    putImage(int16_t(x + shift), f ? int16_t(y0 + 25) : y0, resources.symbolWorkImage, PutOr);
  } else if (isRestKind(kind)) {
    putImage(x, int16_t(y0 + 9), resources.symbolWorkImage, PutOr);
  } else if (kind == Tie) {
    putImage(x, f ? int16_t(y0 + 25) : int16_t(y0 - 2), resources.symbolWorkImage, PutOr);
  } else if (kind == BarLine1 || kind == BarLine2) {
    // From the top line of the treble staff to the bottom line of the bass.
    putImage(int16_t(x + 18), int16_t(t + 48), resources.narrowWorkImage, PutOr);
  } else if (kind == KeySignature) {
    drawKeySignature(place, x, t);
  }

  if (hasModifier) {
    if (f == 1 && v == 2) {
      putImage(int16_t(x - 1), int16_t(y0 + 20), composition.modifierWorkImage, PutOr);
    } else {
      putImage(x, int16_t(y0 + 22), composition.modifierWorkImage, PutOr);
    }
  }
  if (codeTriplet(code) && v == 0) {
    if (f) {
      putImage(int16_t(x - 5), int16_t(y0 + 44), composition.tripletButtonImage, PutOr);
    } else {
      putImage(int16_t(x + 3), y0, composition.tripletButtonImage, PutOr);
    }
  }
  if (kind != KeySignature) drawLedgerLines(int16_t(p), c, r);
}

}  // namespace

void drawColumn(int16_t j, int16_t s) {
  if (j < 0 || j >= stepsPerPage) return;
  const int16_t c = int16_t(j % columnsPerRow), r = int16_t(j / columnsPerRow);
  putImage(columnLeft(c), rowTop(r), resources.columnBackgroundImage, PutCopy);
  if (s < 0 || s >= scoreCapacity) return;
  for (int i = 0; i < slotsPerStep; ++i) {
    if (score.code[s][i] != 0) drawSymbol(score.code[s][i], score.place[s][i], c, r);
  }
}

void drawPage() {
  for (int16_t j = 0; j < stepsPerPage; ++j) {
    drawColumn(j, int16_t(stepsPerPage * editorState.page + j));
  }
}

void drawLedgerLines(int16_t p, int16_t c, int16_t r) {
  const int16_t x1 = int16_t(ledgerLeft + columnWidth * c),
                x2 = int16_t(ledgerRight + columnWidth * c);
  const int16_t t = rowTop(r);
  auto line = [&](int16_t dy) { drawLine(x1, int16_t(t + dy), x2, int16_t(t + dy), ledgerColour); };
  switch (p) {
    case 0:  // C6: the lines of A5 and C6
      line(ledgerC6);
      line(ledgerA5);
      break;
    case 1:  // B5
    case 2:  // A5
      line(ledgerA5);
      break;
    case 14:  // middle C
      line(ledgerC4);
      break;
    case 26:  // E2
    case 27:  // D2
      line(ledgerE2);
      break;
    case 28:  // C2: the lines of E2 and C2
      line(ledgerE2);
      line(ledgerC2);
      break;
    default:
      break;
  }
}
