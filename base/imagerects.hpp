// The glyph sheet, and the rectangles the run's image buffers are sized
// by and cut from, inclusive corners: on the glyph sheet (page 1) and on
// the editor screen (page 0). Start-up (app/startup.cpp) and composition
// (score/composition.cpp) size their buffers by these, and the glyph
// sheet's layout (tools/glyphsheet/layout.cpp) draws its pictures into the
// same places.
#pragma once

#include <cstdint>

#include "base/options.hpp"  // Language

// The glyph sheet: a 640 x 400 one-bit picture, 32,000 bytes, no header.
constexpr const char GlyphSheet[] = "TAVRI.GDT";
constexpr int glyphSheetBytes = 32000;

struct ScreenRect {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// On the glyph sheet.
constexpr ScreenRect columnBackgroundRect = {400, 0, 423, 175};  // an empty staff column
constexpr ScreenRect columnCursorRect = {440, 0, 463, 175};      // the column cursor
constexpr ScreenRect symbolGlyphRect = {120, 0, 143, 39};  // a note glyph: the size of every symbol
constexpr ScreenRect paletteRowSheetRect = {24, 365, 639,
                                            394};  // the palette row with stem-up notes
constexpr ScreenRect noKeySignatureRect = {336, 280, 359,
                                           319};  // the key-signature glyph of no key
constexpr ScreenRect editToolIconSheetRect = {556, 242, 576, 276};  // the icon of edit mode 0
constexpr ScreenRect barLineGlyphRect = {527, 48, 532, 128};        // the single bar line
constexpr ScreenRect modifierGlyphRect = {368, 280, 376,
                                          293};  // 9 x 14: the size of every modifier glyph

// The pictures lettered in words, a rectangle per language (the columns
// of base/texts.hpp): the play, load and save buttons of the header, and
// the icon of edit mode 0 (the others follow it at editToolIconStep).
constexpr ScreenRect headerButtonsSheetRects[languageCount] = {{364, 185, 475, 200},
                                                               {512, 144, 623, 159}};
constexpr ScreenRect editToolIconSheetRects[languageCount] = {editToolIconSheetRect,
                                                              {556, 190, 576, 224}};

// On the editor screen: the selected palette cell at start-up (the quarter
// note), and the modifier buttons where they stand, whose normal look is
// cut from there.
constexpr ScreenRect initialPaletteCellRect = {120, 368, 143, 399};
constexpr ScreenRect tripletButtonRect = {577, 369, 590, 383};
constexpr ScreenRect naturalButtonRect = {577, 385, 590, 398};
constexpr ScreenRect sharpButtonRect = {593, 369, 606, 383};
constexpr ScreenRect flatButtonRect = {593, 385, 606, 398};
constexpr ScreenRect octaveUpButtonRect = {609, 369, 622, 383};
constexpr ScreenRect octaveDownButtonRect = {609, 385, 622, 398};
