// What a run holds from start-up to shutdown besides the Score: the song's
// file name and the image buffers the editor draws with.
#pragma once

#include <cstdint>

#include "base/imageblock.hpp"

// The run's resources, from start-up to shutdown. The image buffers are
// made at start-up, each sized for a rectangle of page 1 (their rectangles
// are in base/imagerects.hpp): the first three cut from the glyph sheet
// there, the others filled before their first use by screen composition
// or score rendering.
constexpr int songNameBytes = 80;
struct RunResources {
  char songName[songNameBytes] = {};            // the current song's file name without extension
  ImageBlock* columnBackgroundImage = nullptr;  // columnBackgroundRect: an empty staff column
  ImageBlock* columnCursorImage = nullptr;  // columnCursorRect: the column cursor, put with PutXor
  ImageBlock* symbolWorkImage = nullptr;    // symbolGlyphRect: glyph of the symbol being drawn
  ImageBlock* paletteRowImage = nullptr;    // paletteRowSheetRect: the palette row
  ImageBlock* cornerCellImage = nullptr;    // noKeySignatureRect: the key-signature glyph
  ImageBlock* sideToolImage = nullptr;      // editToolIconSheetRect: the edit-tool icon
  ImageBlock* narrowWorkImage = nullptr;    // barLineGlyphRect: the bar-line glyph
};
extern RunResources resources;
void resourcesReset();
