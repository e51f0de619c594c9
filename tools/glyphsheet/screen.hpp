// A screen of colour indices on which the preview puts pictures cut from
// the sheet the way the editor does: the sheet shows in colour 7, images
// carry the three colour planes, and the put modes combine plane by plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/glyphsheet/bitmap.hpp"
#include "tools/glyphsheet/png.hpp"
#include "tools/glyphsheet/unifont.hpp"

namespace glyphsheet {

enum PreviewPut { PreviewCopy, PreviewXor, PreviewOr, PreviewInvert };

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> colours;  // indices 0..7
  uint8_t get(int x, int y) const { return colours[size_t(y) * width + x]; }
};

struct Screen {
  static constexpr int width = 640, height = 400;
  std::vector<uint8_t> colours = std::vector<uint8_t>(size_t(width) * height, 0);  // indices 0..15

  uint8_t get(int x, int y) const;
  void set(int x, int y, int colour);
  void line(int x1, int y1, int x2, int y2, int colour);  // horizontal or vertical
  void box(int x1, int y1, int x2, int y2, int colour);
  Image grab(int x1, int y1, int x2, int y2) const;
  void put(int x, int y, const Image& image, PreviewPut mode);
};

// The sheet as the editor's page 1 shows it: drawn pixels in colour 7.
Image cutSheet(const Bitmap& sheet, int x1, int y1, int x2, int y2);

// The colours of a display scheme: 0 cream, 1 white on black, 2 black on white.
Rgb schemeColour(int scheme, int index);
RgbImage renderScreen(const Screen& screen, int scheme);

// Draws text with the font's glyphs (8 or 16 wide) at a pixel position.
void drawText(RgbImage& image, const Font& font, int x, int y, const std::u32string& text,
              Rgb colour, int scale = 1);

// Enlarges an image by a whole factor, optionally only a part of it.
RgbImage enlarge(const RgbImage& image, int scale, int x = 0, int y = 0, int w = -1, int h = -1);

}  // namespace glyphsheet
