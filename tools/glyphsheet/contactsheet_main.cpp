// tavri-contactsheet: the glyph sheet enlarged, every rectangle the editor
// cuts outlined and labelled.
//   tavri-contactsheet [--font=FILE.hex] [--scale=N] [--crop=X,Y,W,H] SHEET.GDT OUT.png
// Rectangles cut on their own are outlined in red, parts of larger ones
// (palette cells, buttons) in blue; crop coordinates are sheet pixels.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/glyphsheet/bitmap.hpp"
#include "tools/glyphsheet/layout.hpp"
#include "tools/glyphsheet/png.hpp"
#include "tools/glyphsheet/screen.hpp"
#include "tools/glyphsheet/unifont.hpp"

#ifndef TAVRI_UNIFONT
#define TAVRI_UNIFONT "/usr/share/unifont/unifont_jp.hex"
#endif

namespace {

using namespace glyphsheet;

constexpr Rgb paper{255, 255, 255}, ink{0, 0, 0}, cutColour{220, 30, 30}, partColour{40, 90, 230};

// The label of a rectangle: its name without the family word where the
// family is obvious from the neighbours, to keep labels short.
std::string shortLabel(const std::string& name) {
  for (const char* prefix : {"note.", "rest.", "key.", "palette.cell.", "palette.down.", "edit.",
                             "button.", "mod.", "header.", "column.", "page."})
    if (name.rfind(prefix, 0) == 0) return name.substr(std::strlen(prefix));
  return name;
}

void outline(RgbImage& image, const SheetRect& r, int scale, Rgb colour, bool dashed) {
  const int x1 = r.x1 * scale, y1 = r.y1 * scale, x2 = (r.x2 + 1) * scale - 1,
            y2 = (r.y2 + 1) * scale - 1;
  for (int x = x1; x <= x2; ++x)
    if (!dashed || (x / 3) % 2 == 0) image.set(x, y1, colour), image.set(x, y2, colour);
  for (int y = y1; y <= y2; ++y)
    if (!dashed || (y / 3) % 2 == 0) image.set(x1, y, colour), image.set(x2, y, colour);
}

// The label in Unifont at its own size inside the rectangle's top left
// corner, cut at the rectangle's right edge.
void label(RgbImage& image, const Font& font, const SheetRect& r, int scale, Rgb colour) {
  std::u32string text;
  decodeUtf8(shortLabel(r.name), text);
  RgbImage mask(int(text.size()) * 8, 16, paper);
  drawText(mask, font, 0, 0, text, colour);
  const int x = r.x1 * scale + 2, y = r.y1 * scale - 1, right = (r.x2 + 1) * scale - 2;
  for (int my = 0; my < 16; ++my)
    for (int mx = 0; mx < mask.width && x + mx <= right; ++mx)
      if (mask.get(mx, my).r != paper.r) image.set(x + mx, y + my, colour);
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font = TAVRI_UNIFONT;
  int scale = 3, cx = 0, cy = 0, cw = sheetWidth, ch = sheetHeight;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--font=", 7) == 0)
      font = a + 7;
    else if (std::sscanf(a, "--scale=%d", &scale) == 1 && scale >= 2 && scale <= 16) {
    } else if (std::sscanf(a, "--crop=%d,%d,%d,%d", &cx, &cy, &cw, &ch) == 4 && cw > 0 && ch > 0) {
    } else if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "tavri-contactsheet: unknown option %s\n", a);
      return 2;
    } else
      files.push_back(a);
  }
  if (files.size() != 2) {
    std::fprintf(
        stderr,
        "usage: tavri-contactsheet [--font=FILE.hex] [--scale=N] [--crop=X,Y,W,H] SHEET.GDT OUT.png\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!readFile(files[0], bytes)) {
    std::fprintf(stderr, "tavri-contactsheet: cannot read %s\n", files[0].c_str());
    return 1;
  }
  if (bytes.size() < size_t(sheetBytes))
    std::fprintf(stderr, "tavri-contactsheet: %s holds %zu bytes, not %d; the rest shows clear\n",
                 files[0].c_str(), bytes.size(), sheetBytes);
  Font unifont;
  std::string error;
  if (!loadFont(font, unifont, error)) {
    std::fprintf(stderr, "tavri-contactsheet: %s\n", error.c_str());
    return 1;
  }
  const Bitmap sheet = unpackSheet(bytes);
  RgbImage image(sheetWidth * scale, sheetHeight * scale, paper);
  for (int y = 0; y < sheetHeight; ++y)
    for (int x = 0; x < sheetWidth; ++x)
      if (sheet.get(x, y))
        for (int sy = 1; sy < scale; ++sy)
          for (int sx = 1; sx < scale; ++sx) image.set(x * scale + sx, y * scale + sy, ink);
  // A faint grid every 8 pixels shows the bytes of the file.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((x % (8 * scale) == 0 || y % (8 * scale) == 0) && image.get(x, y).r == 255)
        image.set(x, y, Rgb{225, 225, 225});
  for (const SheetRect& r : sheetLayout())
    if (r.part) outline(image, r, scale, partColour, true);
  for (const SheetRect& r : sheetLayout())
    if (!r.part) outline(image, r, scale, cutColour, false);
  for (const SheetRect& r : sheetLayout())
    label(image, unifont, r, scale, r.part ? partColour : cutColour);
  const RgbImage out = enlarge(image, 1, cx * scale, cy * scale, cw * scale, ch * scale);
  if (!writePng(files[1], out, error)) {
    std::fprintf(stderr, "tavri-contactsheet: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
