// For tests of what the editor draws: a synthetic glyph sheet whose every
// rectangle is a different pattern (so a picture shows which rectangle was
// cut and where it went), and a plain pixel model of the screen to build
// the expected page with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/raster.hpp"
#include "machine/interface.hpp"
#include "machine/testing/recording_machine.hpp"
#include "score/composition.hpp"

namespace screentest {

// Pixel (x, y) of the synthetic sheet: set or clear at random, about half
// of them set.
inline bool sheetBit(int x, int y) {
  uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return (h >> 7) & 1;
}

// The synthetic sheet on page 1, as loadGlyphSheet leaves a sheet there:
// colour 7 on colour 0.
inline void loadSyntheticSheet(pc98::RecordingMachine& m) {
  std::vector<uint8_t> bytes(pc98::planeBytes, 0);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (sheetBit(x, y)) bytes[size_t(y * 80 + x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  }
  for (int p = 0; p < 3; ++p) m.planes[1][p] = bytes;
  m.planes[1][pc98::PlaneFourth].assign(pc98::planeBytes, 0);
}

// Colour indices 0..15 of a whole page.
struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 400, 0);
  uint8_t& at(int x, int y) { return pixels[size_t(y * 640 + x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y * 640 + x)]; }
};

inline Picture pageOf(const pc98::RecordingMachine& m, int page) {
  Picture p;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      int colour = 0;
      for (int plane = 0; plane < 4; ++plane) {
        if ((m.planes[page][plane][size_t(y * 80 + x / 8)] >> (7 - x % 8)) & 1)
          colour |= 1 << plane;
      }
      p.at(x, y) = uint8_t(colour);
    }
  }
  return p;
}

// Colour (0..7) of pixel (x, y) of an image block.
inline int blockPixel(const ImageBlock* block, int x, int y) {
  const int width = block[0] | block[1] << 8;
  const int rowBytes = width / 8 + 1;
  int colour = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const uint8_t* row = block + 4 + (y * 3 + plane) * rowBytes;
    if ((row[x / 8] >> (7 - x % 8)) & 1) colour |= 1 << plane;
  }
  return colour;
}
inline int blockWidth(const ImageBlock* block) { return block[0] | block[1] << 8; }
inline int blockHeight(const ImageBlock* block) { return block[2] | block[3] << 8; }

// One image pixel combined into the three colour planes of a screen pixel.
inline void combine(Picture& p, int x, int y, int image, int mode) {
  uint8_t& s = p.at(x, y);
  const int colour = s & 7;
  int result = image;
  if (mode == PutXor)
    result = colour ^ image;
  else if (mode == PutOr)
    result = colour | image;
  else if (mode == PutAnd)
    result = colour & image;
  else if (mode != PutCopy)
    result = ~image & 7;
  s = uint8_t((s & 8) | result);
}

// A rectangle of the synthetic sheet put at (x, y).
inline void putSheet(Picture& p, ScreenRect r, int x, int y, int mode) {
  for (int dy = 0; dy <= r.y2 - r.y1; ++dy) {
    for (int dx = 0; dx <= r.x2 - r.x1; ++dx) {
      combine(p, x + dx, y + dy, sheetBit(r.x1 + dx, r.y1 + dy) ? 7 : 0, mode);
    }
  }
}

// A rectangle of another picture put at (x, y).
inline void putPicture(Picture& p, const Picture& from, ScreenRect r, int x, int y, int mode) {
  for (int dy = 0; dy <= r.y2 - r.y1; ++dy) {
    for (int dx = 0; dx <= r.x2 - r.x1; ++dx) {
      combine(p, x + dx, y + dy, from.at(r.x1 + dx, r.y1 + dy) & 7, mode);
    }
  }
}

inline void putBlock(Picture& p, const ImageBlock* block, int x, int y, int mode) {
  for (int dy = 0; dy < blockHeight(block); ++dy) {
    for (int dx = 0; dx < blockWidth(block); ++dx)
      combine(p, x + dx, y + dy, blockPixel(block, dx, dy), mode);
  }
}

inline void horizontal(Picture& p, int x1, int x2, int y, int colour) {
  for (int x = x1; x <= x2; ++x) p.at(x, y) = uint8_t(colour);
}
inline void vertical(Picture& p, int x, int y1, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) p.at(x, y) = uint8_t(colour);
}
inline void box(Picture& p, int x1, int y1, int x2, int y2, int colour) {
  horizontal(p, x1, x2, y1, colour);
  horizontal(p, x1, x2, y2, colour);
  vertical(p, x1, y1, y2, colour);
  vertical(p, x2, y1, y2, colour);
}

// "" when the pictures agree, else how many pixels differ and the first.
inline std::string difference(const Picture& expected, const Picture& actual) {
  int count = 0, firstX = 0, firstY = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (expected.at(x, y) == actual.at(x, y)) continue;
      if (count++ == 0) firstX = x, firstY = y;
    }
  }
  if (count == 0) return "";
  char text[120];
  std::snprintf(text, sizeof text, "%d pixels differ, first at (%d,%d): expected %d, drawn %d",
                count, firstX, firstY, expected.at(firstX, firstY), actual.at(firstX, firstY));
  return text;
}

// True when the block holds exactly the sheet's rectangle r.
inline bool blockHoldsSheet(const ImageBlock* block, ScreenRect r) {
  if (blockWidth(block) != r.x2 - r.x1 + 1 || blockHeight(block) != r.y2 - r.y1 + 1) return false;
  for (int y = 0; y < blockHeight(block); ++y) {
    for (int x = 0; x < blockWidth(block); ++x) {
      if (blockPixel(block, x, y) != (sheetBit(r.x1 + x, r.y1 + y) ? 7 : 0)) return false;
    }
  }
  return true;
}

}  // namespace screentest
