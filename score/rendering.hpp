// Drawing the Score one step column at a time: the column wiped back to
// empty staff, then every symbol of the step with its glyph, its modifier
// glyph, the triplet mark and the ledger lines it needs. Glyphs are cut
// from the glyph sheet on page 1 and put on page 0.
//
// Page column j (0..47) is column j mod 24 of staff row j div 24; its left
// edge is x = 48 + 24 * column, its top t = 16 + 176 * row. Pitch position
// p lies on the line y = t + 32 + 4p; a symbol's glyph is anchored 30
// pixels above it.
//
// Callers hide the pointer while drawing and put the column cursor back
// afterwards: drawing a column wipes it.
#pragma once

#include <cstdint>

constexpr int16_t columnsPerRow = 24;
constexpr int16_t columnWidth = 24;
constexpr int16_t columnHeight = 176;
constexpr int16_t firstColumnX = 48;
constexpr int16_t firstRowTop = 16;
inline int16_t columnLeft(int16_t column) { return int16_t(firstColumnX + columnWidth * column); }
inline int16_t rowTop(int16_t row) { return int16_t(firstRowTop + columnHeight * row); }

// Draws step s of the Score into page column j. A column outside 0..47
// draws nothing; a step outside the Score draws an empty column.
// Drawing a key-signature symbol makes its key the current keySignature
// and cuts its glyph into cornerCellImage.
void drawColumn(int16_t j, int16_t s);
// The 48 columns of editorState.page, left to right, row 0 first.
void drawPage();
// The ledger lines that pitch position p needs in column c (0..23) of
// staff row r (0..1).
void drawLedgerLines(int16_t p, int16_t c, int16_t r);
