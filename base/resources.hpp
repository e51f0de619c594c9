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
extern ImageBlock* columnBackgroundImage;  // (400,0)-(423,175): an empty staff column
extern ImageBlock* columnCursorImage;      // (440,0)-(463,175): the column cursor, put with PutXor
extern ImageBlock* symbolWorkImage;        // (120,0)-(143,39): glyph of the symbol being drawn
extern ImageBlock* paletteRowImage;        // (24,365)-(639,394): the palette row
extern ImageBlock* cornerCellImage;        // (336,280)-(359,319): the key-signature glyph
extern ImageBlock* sideToolImage;          // (556,242)-(576,276): the edit-tool icon
extern ImageBlock* narrowWorkImage;        // (527,48)-(532,128): the bar-line glyph
