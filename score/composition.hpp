// The editor screen on graphics page 0: the header band with its icons and
// texts, the two grand-staff rows, the side cells, the palette row and the
// modifier buttons. Every picture is cut from the glyph sheet on page 1.
#pragma once

#include <cstdint>

#include "base/imagerects.hpp"
#include "display/raster.hpp"

// What composition keeps for the run: the text colours of the display
// scheme (the console's colour code is 30 + textColour; prompt lines are
// blanked in eraseColour), and the images it makes at its first run.
struct CompositionState {
  int16_t textColour = 0;                       // 0 or 7
  int16_t eraseColour = 7;                      // the other of 0 and 7
  ImageBlock* paletteCellImage = nullptr;       // 24 x 32: normal look of the selected palette cell
  ImageBlock* tripletButtonImage = nullptr;     // 14 x 15: also the triplet mark over notes
  ImageBlock* naturalButtonImage = nullptr;     // 14 x 14
  ImageBlock* sharpButtonImage = nullptr;       // 14 x 15
  ImageBlock* flatButtonImage = nullptr;        // 14 x 14
  ImageBlock* octaveUpButtonImage = nullptr;    // 14 x 15
  ImageBlock* octaveDownButtonImage = nullptr;  // 14 x 14
  ImageBlock* modifierWorkImage = nullptr;      // 9 x 14: accidental and octave glyphs of the score
};
extern CompositionState composition;
void compositionReset();

// The modifier buttons stand on page 0 at tripletButtonRect ..
// octaveDownButtonRect (base/imagerects.hpp); their normal look is cut
// from there into the button images.

// Side cells and the palette row on page 0.
constexpr int16_t keySignatureCellX = 0, keySignatureCellY = 360;
constexpr int16_t editToolCellX = 0, editToolCellY = 176;
constexpr int16_t paletteRowX = 24, paletteRowY = 369;
constexpr int16_t paletteCellTop = 368;  // cell k covers x 24k..24k + 23, y 368..399
constexpr int16_t paletteCellWidth = 24;
constexpr int16_t initialPaletteCell = 5;  // the quarter note

// On the glyph sheet the icon of edit mode m is editToolIconSheetRect
// moved 20m to the right.
constexpr int16_t editToolIconStep = 20;

// The key-signature glyph of a key: 24 x 40 at y 280 of the sheet; flats
// (even keys 2..14) from x 0, sharps (odd keys 1..13) from x 168, no key
// at x 336. A key outside 0..14 counts as no key.
constexpr int16_t keySignatureGlyphTop = 280;
constexpr int16_t keySignatureGlyphWidth = 24;
constexpr int16_t keySignatureGlyphHeight = 40;
int16_t keySignatureGlyphLeft(int16_t key);
ScreenRect keySignatureGlyphRect(int16_t key);

// Cuts a rectangle of the glyph sheet into block: page 1 for the cut, then
// page 0 again.
void cutFromSheet(const ScreenRect& rect, ImageBlock* block);

// Of a picture lettered in each language (a rectangle per language), the
// rectangle of the run's language; the Japanese one when the sheet holds
// nothing there (a glyph sheet of its own, without the other languages).
ScreenRect letteredSheetRect(const ScreenRect (&rects)[languageCount]);
// The icon of edit mode 0..2 on the sheet, lettered in the run's language.
ScreenRect editToolIconRect(int16_t mode);

// Composes the whole empty editor screen for displayScheme, the song
// header, the editor's selections and songName; leaves page 0 the drawing
// page and palette cell 5 shown selected. Returns nullptr, or the name of
// an image that could not be obtained ("*paletteCellImage", ...): an image
// of its own missing stops composition before it draws, a missing
// temporary image leaves only its picture out.
const char* composeScreen();

// Releases the images that composition keeps (at shutdown).
void releaseCompositionImages();
