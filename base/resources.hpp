// What a run holds from start-up to shutdown besides the Score: the song's
// file name and the image buffers the editor draws with.
#pragma once

#include <cstdint>

#include "base/imageblock.hpp"

// The current song's file name without extension; empty at program start.
constexpr int songNameBytes = 80;
extern char songName[songNameBytes];

// Image buffers made at start-up, each sized for a rectangle of page 1.
// The first three are cut from the glyph sheet at start-up; the others
// are filled before their first use by screen composition or score
// rendering.
// Their rectangles are in base/imagerects.hpp.
extern ImageBlock* columnBackgroundImage;  // columnBackgroundRect: an empty staff column
extern ImageBlock* columnCursorImage;      // columnCursorRect: the column cursor, put with PutXor
extern ImageBlock* symbolWorkImage;        // symbolGlyphRect: glyph of the symbol being drawn
extern ImageBlock* paletteRowImage;        // paletteRowSheetRect: the palette row
extern ImageBlock* cornerCellImage;        // noKeySignatureRect: the key-signature glyph
extern ImageBlock* sideToolImage;          // editToolIconSheetRect: the edit-tool icon
extern ImageBlock* narrowWorkImage;        // barLineGlyphRect: the bar-line glyph
