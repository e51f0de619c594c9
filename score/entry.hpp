// Note entry and the palette: what a left click does to the Score and to
// the editor's selections.
//
// enterSymbol places, changes or removes a symbol in a step (or, with the
// edit tool, inserts or deletes a whole step) and redraws what changed;
// choosePaletteItem chooses what the next staff click enters;
// toggleModifier switches the accidental, octave shift or triplet that
// later symbols carry. The main loop finds the region and calls these.
#pragma once

#include <cstdint>

// Areas of choosePaletteItem.
enum PaletteArea : int16_t {
  PaletteAreaRow = 0,           // cells 1..23 of the palette row
  PaletteAreaKeySignature = 1,  // the key-signature cell at the bottom left
  PaletteAreaEditTool = 2,      // the edit-tool cell at the left edge
};

// Which palette item is active (the main loop's paletteMode).
enum PaletteMode : int16_t {
  PaletteModeRow = 0,
  PaletteModeKeySignature = 1,
  PaletteModeEditTool = 2,
};

// Edit modes of the edit tool (editorState.editMode).
enum EditMode : int16_t {
  EditModeErase = 0,
  EditModeInsertStep = 1,
  EditModeDeleteStep = 2,
};

// A left click with kind k (currentSymbol) at pitch position p (0..28) of
// page column j (0..47), step s = 48 * page + j. Called with the pointer
// hidden; redraws the column (the page for a step inserted or deleted) and
// puts the column cursor back on it.
//
// An occupied position is never doubled: a note tool there steps the
// variant 0, 1, 2 and then removes the symbol; any other tool removes it
// and places nothing. Bar lines and key signatures compare their kind or
// key with the positions, not the clicked position. A full step, or a
// step inserted into a full song, changes and draws nothing.
void enterSymbol(int16_t j, int16_t p, int16_t k, int16_t s);

// A left click on a palette item. Hides the pointer, updates the three
// selections and the editor's state, shows the choice, then shows the
// pointer and waits for the left button to come up.
void choosePaletteItem(int16_t area, int16_t x, int16_t y, int16_t& paletteMode,
                       int16_t& currentSymbol, int16_t& lastPaletteCell);

// One of the six modifier buttons: (1, 0, 0) triplet; (0, a, 0) with a
// 1 flat, 2 sharp, 3 natural; (0, 0, o) with o 1 octave up, 2 down. At
// most one button of the accidentals and one of the octave shifts is
// pressed; pressing a pressed one releases it.
void toggleModifier(int16_t t, int16_t a, int16_t o);
