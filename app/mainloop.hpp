// The editor's event loop: each pass reads the mouse once and the keyboard
// once. It returns when the run is to end.
#pragma once

#include <cstdint>

void mainLoop();

// What the loop keeps for the whole run; the file commands reset the
// palette selection and keep the cursor.
extern int16_t cursorColumn;     // column 0..23 of the column cursor in its staff row
extern int16_t cursorPageStep;   // its place 0..47 in the page: 24 x staff row + column
extern int16_t paletteMode;      // active palette item: 0 palette-row cell, 1 key-signature cell, 2 edit tool
extern int16_t currentSymbol;    // symbol kind a left click on the staff enters
extern int16_t lastPaletteCell;  // palette-row cell last chosen

constexpr int16_t initialSymbol = 5;  // the quarter note, in palette cell 5
