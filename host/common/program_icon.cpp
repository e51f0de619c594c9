#include "host/common/program_icon.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace host {

namespace {

constexpr int sheetWidth = 640, sheetHeight = 400;
constexpr int sheetRowBytes = sheetWidth / 8;

constexpr uint32_t paper = 0xDDCCAA;  // the editor's background
constexpr uint32_t ink = 0x2A2015;
constexpr int cornerRadius = 9;
constexpr int borderWidth = 2;

// Lines of the staff, as far apart as on the sheet (y 48, 56, ... 80).
constexpr int staffTop = 16, staffSpacing = 8, staffLeft = 4, staffRight = 59;

// Pictures cut from the sheet and where they go on the 64 x 64 picture.
struct IconPiece {
  int sheetX, sheetY, width, height;  // the rectangle on the sheet
  int x, y;                           // its top left on the icon
};
constexpr IconPiece iconPieces[] = {
    {480, 40, 24, 53, 3, 8},   // the treble clef (sheet staff line 48 on icon line 16)
    {120, 6, 24, 28, 21, 10},  // a quarter note, its head on the G line
    {168, 6, 24, 28, 35, 2},   // an eighth note, its head on the middle line
};

bool sheetPixel(const std::vector<uint8_t>& sheet, int x, int y) {
  if (x < 0 || y < 0 || x >= sheetWidth || y >= sheetHeight) return false;
  const size_t at = size_t(y) * sheetRowBytes + size_t(x / 8);
  return at < sheet.size() && (sheet[at] >> (7 - x % 8)) & 1;
}

// Inside the rounded square, and within the border's width of its edge.
bool insideSquare(int x, int y, int inset) {
  const int low = inset, high = iconBaseSize - 1 - inset, r = cornerRadius - inset;
  if (x < low || y < low || x > high || y > high) return false;
  const int cx = std::clamp(x, low + r, high - r), cy = std::clamp(y, low + r, high - r);
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

// The picture at 64 x 64, as 0xAARRGGBB.
std::vector<uint32_t> basePicture(const std::vector<uint8_t>& sheet) {
  std::vector<uint32_t> p(size_t(iconBaseSize) * iconBaseSize, 0);
  auto at = [&](int x, int y) -> uint32_t& { return p[size_t(y) * iconBaseSize + x]; };
  for (int y = 0; y < iconBaseSize; ++y) {
    for (int x = 0; x < iconBaseSize; ++x) {
      if (insideSquare(x, y, 0))
        at(x, y) = 0xFF000000 | (insideSquare(x, y, borderWidth) ? paper : ink);
    }
  }
  for (int line = 0; line < 5; ++line) {
    for (int x = staffLeft; x <= staffRight; ++x)
      at(x, staffTop + line * staffSpacing) = 0xFF000000 | ink;
  }
  for (const IconPiece& piece : iconPieces) {
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        const int ix = piece.x + x, iy = piece.y + y;
        if (ix < 0 || iy < 0 || ix >= iconBaseSize || iy >= iconBaseSize) continue;
        if (sheetPixel(sheet, piece.sheetX + x, piece.sheetY + y)) at(ix, iy) = 0xFF000000 | ink;
      }
    }
  }
  return p;
}

}  // namespace

std::vector<uint8_t> drawProgramIcon(const std::vector<uint8_t>& sheet, int size) {
  const std::vector<uint32_t> base = basePicture(sheet);
  std::vector<uint8_t> out(size_t(size) * size * 4, 0);
  if (size <= 0) return out;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The base pixels under this pixel, each weighed by how much of it
      // they cover (in 1/size units of a base pixel), colour weighed by
      // alpha so that the transparent corners lend the edge no black.
      double sum[4] = {0, 0, 0, 0}, total = 0;
      const int x0 = x * iconBaseSize, x1 = x0 + iconBaseSize;  // in 1/size of a base pixel
      const int y0 = y * iconBaseSize, y1 = y0 + iconBaseSize;
      for (int by = y0 / size; by * size < y1; ++by) {
        const int hy = std::min(y1, (by + 1) * size) - std::max(y0, by * size);
        for (int bx = x0 / size; bx * size < x1; ++bx) {
          const int wx = std::min(x1, (bx + 1) * size) - std::max(x0, bx * size);
          const uint32_t c = base[size_t(by) * iconBaseSize + bx];
          const double w = double(wx) * hy, a = (c >> 24) / 255.0;
          sum[0] += w * a * ((c >> 16) & 0xFF);
          sum[1] += w * a * ((c >> 8) & 0xFF);
          sum[2] += w * a * (c & 0xFF);
          sum[3] += w * a;
          total += w;
        }
      }
      uint8_t* px = &out[(size_t(y) * size + x) * 4];
      if (sum[3] > 0) {
        for (int k = 0; k < 3; ++k) px[k] = uint8_t(std::lround(sum[k] / sum[3]));
      }
      px[3] = uint8_t(std::lround(255.0 * sum[3] / total));
    }
  }
  return out;
}

std::vector<uint8_t> readGlyphSheet(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    std::ifstream in(folder + "/TAVRI.GDT", std::ios::binary);
    if (!in) continue;
    std::vector<uint8_t> bytes(size_t(sheetRowBytes) * sheetHeight);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    return bytes;
  }
  return {};
}

}  // namespace host
