// Raster operations on the drawing page, and image blocks
// (base/imageblock.hpp).
#pragma once

#include <cstdint>

#include "base/imageblock.hpp"
#include "base/imagerects.hpp"

// Put modes: the low 8 bits of the mode argument, read as a signed number.
enum PutMode : int16_t {
  PutCopy = 0,
  PutXor = 1,
  PutOr = 2,
  PutAnd = 3,
  PutInvert = 4,  // and every other value
};

// The glyph sheet's file and size: base/imagerects.hpp.

// Whether drawing reaches the planes. A run whose screen nobody sees (a
// song tool reading or playing a song) turns it off: the editor does all
// it does, only no pixel is set and no image is cut. On after a reset.
void setDrawingOn(bool on);
bool drawingOn();
void rasterReset();

void plotPixel(int16_t x, int16_t y, int16_t colour);
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
void drawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
uint16_t imageBlockSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// An image buffer a run keeps: where its pointer is, the name an
// out-of-memory message gives it ("*paletteRowImage"), and the rectangle
// it is sized by (base/imagerects.hpp).
struct KeptImage {
  ImageBlock** block;
  const char* name;
  ScreenRect rect;
};
// Obtains, in order, each buffer not obtained yet; returns the name of the
// first that could not be obtained (the others stay as they are), or
// nullptr.
const char* obtainKeptImages(const KeptImage* images, int count);
// Releases every buffer and clears its pointer.
void releaseKeptImages(const KeptImage* images, int count);
void getImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock* block);
void putImage(int16_t x, int16_t y, const ImageBlock* block, int16_t mode);
// Loads the sheet into the three colour planes of the drawing page; bytes
// a short file lacks count as 0xFF, bytes after the first 32,000 are not
// read. Returns the bytes the file held up to 32,000, or -1 when it cannot
// be opened (the page is then left as it was).
int32_t loadGlyphSheet(const char* fileName);
