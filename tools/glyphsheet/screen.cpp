/*
 * Pictures are combined here as colour indices and become RGB only at the end. Cut or grabbed
 * images go through put() onto a Screen, renderScreen() turns each index into a colour of the
 * chosen scheme, and drawText() and enlarge() then work on that RGB picture. Rectangles are given
 * by inclusive corners, and drawing beyond the edges is clipped.
 */
#include "tools/glyphsheet/screen.hpp"

#include <algorithm>

namespace glyphsheet {

uint8_t Screen::get(int x, int y) const {
  return x >= 0 && y >= 0 && x < width && y < height ? colours[size_t(y) * width + x] : 0;
}

// Clips silently, so callers may draw partly off the screen; only the low four bits are kept.
void Screen::set(int x, int y, int colour) {
  if (x >= 0 && y >= 0 && x < width && y < height)
    colours[size_t(y) * width + x] = uint8_t(colour & 15);
}

// Fills the whole rectangle between the corners, given in either order; a line is the case where
// one side is a single pixel.
void Screen::line(int x1, int y1, int x2, int y2, int colour) {
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) set(x, y, colour);
}

void Screen::box(int x1, int y1, int x2, int y2, int colour) {
  line(x1, y1, x2, y1, colour);
  line(x1, y2, x2, y2, colour);
  line(x1, y1, x1, y2, colour);
  line(x2, y1, x2, y2, colour);
}

// Drops the fourth plane, so the result holds indices 0..7; points off the screen read as 0.
Image Screen::grab(int x1, int y1, int x2, int y2) const {
  Image image{x2 - x1 + 1, y2 - y1 + 1, {}};
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) image.colours.push_back(get(x, y) & 7);
  return image;
}

void Screen::put(int x, int y, const Image& image, PreviewPut mode) {
  for (int r = 0; r < image.height; ++r)
    for (int i = 0; i < image.width; ++i) {
      const int old = get(x + i, y + r), img = image.get(i, r);
      int colour = img;
      switch (mode) {
        case PreviewCopy:
          colour = img;
          break;
        case PreviewXor:
          colour = (old ^ img) & 7;
          break;
        case PreviewOr:
          colour = (old | img) & 7;
          break;
        case PreviewInvert:
          // Ignores what is on the screen: the image's own planes are flipped, 7 to 0 and 5 to 2.
          colour = ~img & 7;
          break;
      }
      set(x + i, y + r, (old & 8) | colour);  // the fourth plane is never put
    }
}

Image cutSheet(const Bitmap& sheet, int x1, int y1, int x2, int y2) {
  Image image{x2 - x1 + 1, y2 - y1 + 1, {}};
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) image.colours.push_back(sheet.get(x, y) ? 7 : 0);
  return image;
}

Rgb schemeColour(int scheme, int index) {
  // The analog palette's default levels, then the scheme's changes.
  static constexpr uint16_t analog[16] = {0x000, 0x00F, 0xF00, 0xF0F, 0x0F0, 0x0FF, 0xFF0, 0xFFF,
                                          0x777, 0x00A, 0xA00, 0xA0A, 0x0A0, 0x0AA, 0xAA0, 0xAAA};
  // Spreads a 4-bit level over 0..255: 0xD becomes 13 * 17 = 221.
  auto level = [](int v) { return uint8_t(v * 17); };
  if (scheme == 0) {
    uint16_t v = analog[index & 15];
    if (index == 0) v = 0xDCA;
    if (index == 1) v = 0xACD;
    if (index == 7 || index == 4) v = 0x000;
    return {level(v >> 8), level((v >> 4) & 15), level(v & 15)};
  }
  // Digital: the scheme's colour value for indices 0..7, bits green red blue.
  static constexpr int scheme1[8] = {0, 1, 2, 3, 7, 5, 6, 7};
  static constexpr int scheme2[8] = {7, 1, 2, 3, 0, 5, 6, 0};
  // In scheme 2 index 7 gives 0, black, and index 0 gives 7, white.
  const int c = (scheme == 1 ? scheme1 : scheme2)[index & 7];
  return {uint8_t(c & 2 ? 255 : 0), uint8_t(c & 4 ? 255 : 0), uint8_t(c & 1 ? 255 : 0)};
}

RgbImage renderScreen(const Screen& screen, int scheme) {
  RgbImage out(Screen::width, Screen::height);
  for (int y = 0; y < Screen::height; ++y)
    for (int x = 0; x < Screen::width; ++x) out.set(x, y, schemeColour(scheme, screen.get(x, y)));
  return out;
}

void drawText(RgbImage& image, const Font& font, int x, int y, const std::u32string& text,
              Rgb colour, int scale) {
  for (char32_t c : text) {
    const FontGlyph* g = font.find(c);
    // A character without a glyph is skipped and takes no space.
    if (!g) continue;
    for (int r = 0; r < 16; ++r)
      for (int i = 0; i < g->width; ++i)
        if (g->get(i, r))
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx)
              image.set(x + i * scale + sx, y + r * scale + sy, colour);
    x += g->width * scale;
  }
}

RgbImage enlarge(const RgbImage& image, int scale, int x0, int y0, int w, int h) {
  // Without a width the part runs to the right edge: 640 - 100 = 540 for x0 = 100. Areas outside
  // the source come out black.
  if (w < 0) w = image.width - x0;
  if (h < 0) h = image.height - y0;
  RgbImage out(w * scale, h * scale);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.set(x, y, image.get(x0 + x / scale, y0 + y / scale));
  return out;
}

}  // namespace glyphsheet
