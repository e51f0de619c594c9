#include "score/entry.hpp"

#include "base/resources.hpp"
#include "display/graphics.hpp"
#include "display/raster.hpp"
#include "input/mouse.hpp"
#include "score/composition.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

namespace {

constexpr int variantStep = 32;     // place-byte value of one variant
constexpr int stemDownPlace = 128;  // place-byte bit of the lower glyph form
constexpr int lastVariant = 2;
constexpr int16_t frameColour = 7;

// The palette row's notes in the two stem forms on the glyph sheet: cells
// 1..10 (240 x 30), and the form mark shown inside the tie cell (cell 21).
constexpr ScreenRect stemUpNotesSheetRect = {24, 365, 263, 394};
constexpr ScreenRect stemDownNotesSheetRect = {24, 335, 263, 364};
constexpr ScreenRect stemUpMarkSheetRect = {265, 30, 285, 39};
constexpr ScreenRect stemDownMarkSheetRect = {265, 40, 285, 49};
constexpr int16_t tieMarkX = 505, tieMarkY = 380;
constexpr int16_t lastNoteCell = 10;
constexpr int16_t tieCell = 21;
// paletteCellImage holds the look of a palette-row cell only; a cell
// number from 24 on names none.
constexpr int16_t paletteCells = 24;

constexpr int16_t editToolTop = 177, editToolBottom = 208;

void putCursorBack(int16_t x, int16_t t) { putImage(x, t, resources.columnCursorImage, PutXor); }

void emptySlot(int s, int i) {
  score.code[s][i] = 0;
  score.place[s][i] = 0;
}

void emptyStepFrom(int s, int first) {
  for (int i = first; i < slotsPerStep; ++i) emptySlot(s, i);
}

// What already stands at the new symbol's place (its low five bits: the
// position, bar-line kind or key) is changed instead of doubled: a note
// tool steps the variant until the third click removes it, every other
// tool removes it. True when something stood there.
bool changeWhatStandsThere(int s, int k, int newPlace) {
  bool found = false;
  for (int i = 0; i < slotsPerStep; ++i) {
    if (score.code[s][i] == 0 ||
        placePosition(score.place[s][i]) != placePosition(uint8_t(newPlace))) {
      continue;
    }
    found = true;
    if (placeVariant(score.place[s][i]) + 1 > lastVariant || k > ThirtySecond) {
      emptySlot(s, i);
    } else {
      score.place[s][i] = uint8_t(score.place[s][i] + variantStep);
    }
  }
  return found;
}

int firstEmptySlot(int s) {
  for (int i = 0; i < slotsPerStep; ++i) {
    if (score.code[s][i] == 0) return i;
  }
  return -1;
}

// The erase tool on an empty position: a step that holds a key signature
// or a bar line goes as a whole. A symbol at the bar-line positions 22 and
// 23 counts as a bar line here, since bar lines keep their kind in the
// same five bits.
void eraseAt(int s, int p) {
  for (int i = 0; i < slotsPerStep; ++i) {
    if (score.code[s][i] == 0) continue;  // an empty slot's place byte means nothing
    const int at = placePosition(score.place[s][i]);
    if (codeKind(score.code[s][i]) == KeySignature || at == BarLine1 || at == BarLine2) {
      emptyStepFrom(s, 0);
      return;
    }
    if (at == p) {
      emptySlot(s, i);
      return;
    }
  }
}

// Insert or delete a whole step: the page is drawn again from the Score.
void editWholeStep(int16_t s, int16_t x, int16_t t) {
  if (editorState.editMode == EditModeInsertStep) {
    // A song that fills all 1920 steps takes no new step; nothing moved.
    if (insertStep(s) < 0) return;
  } else {
    deleteStep(s);
  }
  drawPage();
  putCursorBack(x, t);
}

}  // namespace

void enterSymbol(int16_t j, int16_t p, int16_t k, int16_t s) {
  if (j < 0 || j >= stepsPerPage || s < 0 || s >= scoreCapacity) return;
  const int16_t x = columnLeft(int16_t(j % columnsPerRow));
  const int16_t t = rowTop(int16_t(j / columnsPerRow));

  uint16_t newCode;
  int newPlace;
  if (k == KeySignature) {
    newCode = KeySignature;
    newPlace = editorState.keySignature;
  } else if (k == EditTool) {
    if (editorState.editMode != EditModeErase) {
      editWholeStep(s, x, t);
      return;
    }
    newCode = 0;
    newPlace = p;
  } else if (k == BarLine1 || k == BarLine2) {
    newCode = uint16_t(k);
    newPlace = k;
  } else {
    newCode =
        makeSymbolCode(k, editorState.accidental, editorState.octaveShift, editorState.triplet);
    newPlace = editorState.stemDirection == 1 ? p : p + stemDownPlace;
  }

  if (!changeWhatStandsThere(s, k, newPlace)) {
    const int free = firstEmptySlot(s);
    if (free < 0) return;  // eight symbols already: nothing changes
    if (k == BarLine1 || k == BarLine2 || k == KeySignature) {
      score.code[s][0] = newCode;
      score.place[s][0] = uint8_t(newPlace);
      emptyStepFrom(s, 1);
    } else if (k == EditTool) {
      eraseAt(s, p);
    } else {
      score.code[s][free] = newCode;
      score.place[s][free] = uint8_t(newPlace);
    }
  }
  drawColumn(j, s);
  putCursorBack(x, t);
}

namespace {

ScreenRect paletteCellRect(int16_t cell) {
  return {int16_t(paletteCellWidth * cell), paletteCellTop,
          int16_t(paletteCellWidth * cell + paletteCellWidth - 1), 399};
}

void showCellNormal(int16_t cell) {
  if (cell < paletteCells)
    putImage(int16_t(paletteCellWidth * cell), paletteCellTop, composition.paletteCellImage,
             PutCopy);
}

void setArrowPointer() { mouseSetCursorShape(1, 1, arrowPointerShape); }

// The notes of the palette (cells 1..10) and the mark in the tie cell
// change to the other stem form, which the next notes and ties take.
void flipPaletteStems() {
  editorState.stemDirection = int16_t(-editorState.stemDirection);
  const bool up = editorState.stemDirection == 1;
  cutFromSheet(up ? stemUpNotesSheetRect : stemDownNotesSheetRect, resources.paletteRowImage);
  cutFromSheet(up ? stemUpMarkSheetRect : stemDownMarkSheetRect, composition.paletteCellImage);
  putImage(paletteRowX, paletteRowY, resources.paletteRowImage, PutCopy);
  putImage(tieMarkX, tieMarkY, composition.paletteCellImage, PutCopy);
  for (int16_t i = 1; i <= lastNoteCell; ++i) {
    drawBox(int16_t(paletteCellWidth * i), paletteCellTop, int16_t(paletteCellWidth * i + 23), 399,
            frameColour);
  }
}

void choosePaletteRow(int16_t x, int16_t& paletteMode, int16_t& currentSymbol,
                      int16_t& lastPaletteCell) {
  if (paletteMode != PaletteModeRow) {
    setArrowPointer();
    putImage(keySignatureCellX, keySignatureCellY, resources.cornerCellImage, PutCopy);
    putImage(editToolCellX, editToolCellY, resources.sideToolImage, PutCopy);
  }
  showCellNormal(lastPaletteCell);
  const int16_t cell = int16_t(x / paletteCellWidth);
  currentSymbol = cell;
  if (cell == lastPaletteCell && paletteMode == PaletteModeRow &&
      (cell <= lastNoteCell || cell == tieCell)) {
    flipPaletteStems();
  }
  // The cell's normal look is kept before it is shown selected.
  const ScreenRect r = paletteCellRect(cell);
  getImage(r.x1, r.y1, r.x2, r.y2, composition.paletteCellImage);
  putImage(r.x1, r.y1, composition.paletteCellImage, PutInvert);
  lastPaletteCell = cell;
  paletteMode = PaletteModeRow;
}

// First click: the key-signature tool with the key shown; each further
// click steps the key 0, 1, ..., 14, 0.
void chooseKeySignature(int16_t& paletteMode, int16_t& currentSymbol, int16_t lastPaletteCell) {
  if (paletteMode == PaletteModeRow || paletteMode == PaletteModeEditTool) {
    showCellNormal(lastPaletteCell);
    putImage(editToolCellX, editToolCellY, resources.sideToolImage, PutCopy);
    setArrowPointer();
  }
  if (paletteMode == PaletteModeKeySignature) ++editorState.keySignature;
  paletteMode = PaletteModeKeySignature;
  if (editorState.keySignature > keyCount - 1) editorState.keySignature = 0;
  cutFromSheet(keySignatureGlyphRect(editorState.keySignature), resources.cornerCellImage);
  putImage(keySignatureCellX, keySignatureCellY, resources.cornerCellImage, PutInvert);
  currentSymbol = KeySignature;
}

// First click: the edit tool in its mode; each further click steps the
// mode erase, insert step, delete step, erase.
void chooseEditTool(int16_t& paletteMode, int16_t& currentSymbol, int16_t lastPaletteCell) {
  if (paletteMode == PaletteModeRow || paletteMode == PaletteModeKeySignature) {
    showCellNormal(lastPaletteCell);
    putImage(keySignatureCellX, keySignatureCellY, resources.cornerCellImage, PutCopy);
    putImage(editToolCellX, editToolCellY, resources.sideToolImage, PutInvert);
    mouseSetCursorShape(1, 0, editToolPointerShape);
  }
  if (paletteMode == PaletteModeEditTool) ++editorState.editMode;
  paletteMode = PaletteModeEditTool;
  if (editorState.editMode > EditModeDeleteStep) editorState.editMode = EditModeErase;
  cutFromSheet(editToolIconRect(editorState.editMode), resources.sideToolImage);
  putImage(editToolCellX, editToolCellY, resources.sideToolImage, PutInvert);
  currentSymbol = EditTool;
}

}  // namespace

void choosePaletteItem(int16_t area, int16_t x, int16_t y, int16_t& paletteMode,
                       int16_t& currentSymbol, int16_t& lastPaletteCell) {
  mouseHide();
  if (area == PaletteAreaRow) {
    choosePaletteRow(x, paletteMode, currentSymbol, lastPaletteCell);
  } else if (area == PaletteAreaKeySignature) {
    chooseKeySignature(paletteMode, currentSymbol, lastPaletteCell);
  } else if (area == PaletteAreaEditTool && y >= editToolTop && y <= editToolBottom) {
    chooseEditTool(paletteMode, currentSymbol, lastPaletteCell);
  }
  mouseShow();
  waitLeftButton(0);
}

namespace {

struct ModifierButton {
  int16_t x, y;
  ImageBlock* const* image;
};
// Accidental buttons by value 1 flat, 2 sharp, 3 natural; octave buttons
// by value 1 up, 2 down. Index 0 names no button.
const ModifierButton AccidentalButtons[4] = {
    {0, 0, nullptr},
    {593, 385, &composition.flatButtonImage},
    {593, 369, &composition.sharpButtonImage},
    {577, 385, &composition.naturalButtonImage},
};
const ModifierButton OctaveButtons[3] = {
    {0, 0, nullptr},
    {609, 369, &composition.octaveUpButtonImage},
    {609, 385, &composition.octaveDownButtonImage},
};
const ModifierButton TripletButton = {577, 369, &composition.tripletButtonImage};

void showButton(const ModifierButton& b, bool pressed) {
  putImage(b.x, b.y, *b.image, pressed ? PutInvert : PutCopy);
}

// One button of a group pressed at most: the others are shown released,
// and the button pressed again releases itself.
template <int N>
void pressInGroup(const ModifierButton (&group)[N], int16_t& field, int16_t value) {
  for (int16_t i = 1; i < N; ++i) {
    if (i != value) showButton(group[i], false);
  }
  field = field == value ? 0 : value;
  showButton(group[value], field == value);
}

}  // namespace

void toggleModifier(int16_t t, int16_t a, int16_t o) {
  mouseHide();
  if (t) {
    editorState.triplet = int16_t(editorState.triplet ^ 1);
    showButton(TripletButton, editorState.triplet == 1);
  } else if (a >= 1 && a <= 3) {
    pressInGroup(AccidentalButtons, editorState.accidental, a);
  } else if (o >= 1 && o <= 2) {
    pressInGroup(OctaveButtons, editorState.octaveShift, o);
  }
  mouseShow();
  waitLeftButton(0);
}
