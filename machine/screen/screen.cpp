#include "machine/screen/screen.hpp"

#include <algorithm>

namespace pc98 {

namespace {

constexpr int cellWidth = 8;
constexpr int cellHeight = 16;
constexpr uint32_t black = 0x000000;
constexpr uint32_t white = 0xFFFFFF;
constexpr uint32_t cursorInversion = 0x808080;

// A glyph as 16 rows of up to 16 pixels, bit 15 leftmost.
struct CellPattern {
  uint16_t rows[cellHeight] = {};
  int width = cellWidth;  // 8 or 16
};

uint32_t textColour(uint8_t attribute) {
  const int c = attribute & textColourMask;
  return ((c & 1) ? 0xFF0000u : 0) | ((c & 2) ? 0x00FF00u : 0) | ((c & 4) ? 0x0000FFu : 0);
}

// Symbols whose narrow glyph is widened rather than centred in a
// full-width cell.
bool widenedSymbol(char32_t c) {
  return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2500 && c <= 0x26FF);
}

uint16_t doubled(uint8_t byte) {
  uint16_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (byte & (0x80 >> bit)) out |= uint16_t(0xC000 >> (2 * bit));
  }
  return out;
}

uint8_t halved(uint16_t row) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (row & (0xC000 >> (2 * bit))) out |= uint8_t(0x80 >> bit);
  }
  return out;
}

char32_t shownCharacter(uint16_t code) {
  if (code == 0x5C) return 0x00A5;  // yen sign
  if (code == 0x7E) return 0x203E;  // overline
  return textCharacter(code);
}

// A narrow symbol in a full-width cell: twice as wide, and twice as tall
// too when that fits (shapes such as the page bar's triangles), about the
// same middle row.
void widen(const uint8_t* rows, CellPattern& p) {
  int top = 0, bottom = cellHeight - 1;
  while (top < cellHeight && !rows[top]) ++top;
  while (bottom > top && !rows[bottom]) --bottom;
  const int height = bottom - top + 1;
  if (top == cellHeight || 2 * height > cellHeight) {
    for (int y = 0; y < cellHeight; ++y) p.rows[y] = doubled(rows[y]);
    return;
  }
  const int newTop = std::clamp((top + bottom + 1) / 2 - height, 0, cellHeight - 2 * height);
  for (int i = 0; i < height; ++i) {
    p.rows[newTop + 2 * i] = p.rows[newTop + 2 * i + 1] = doubled(rows[top + i]);
  }
}

CellPattern cellPattern(const Font& font, uint16_t code, int cells) {
  CellPattern p;
  p.width = cells * cellWidth;
  const char32_t c = shownCharacter(code);
  const Glyph g = c ? font.glyph(c) : Glyph{};
  if (!g.width) return p;
  if (g.width == 8 && cells == 2 && widenedSymbol(c)) {
    widen(g.rows, p);
    return p;
  }
  for (int y = 0; y < cellHeight; ++y) {
    if (g.width == 16) {
      const uint16_t row = uint16_t(g.rows[2 * y] << 8 | g.rows[2 * y + 1]);
      p.rows[y] = cells == 2 ? row : uint16_t(halved(row) << 8);
    } else {
      p.rows[y] = uint16_t(g.rows[y] << (cells == 2 ? 4 : 8));  // centred in a full-width cell
    }
  }
  return p;
}

void drawGraphics(const Graphics& g, Frame& frame) {
  if (!g.displayOn) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), black);
    return;
  }
  uint32_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = g.colour(i);
  const auto& page = g.pages[size_t(g.displayPage)];
  for (int y = 0; y < Frame::height; ++y) {
    const int line = g.lines == 200 ? y / 2 : y;
    uint32_t* out = &frame.pixels[size_t(y * Frame::width)];
    for (int x = 0; x < planeBytes / Frame::height; ++x) {
      const size_t o = size_t(line * 80 + x);
      const unsigned b = page[PlaneBlue][o], r = page[PlaneRed][o], gr = page[PlaneGreen][o],
                     e = page[PlaneFourth][o];
      for (int bit = 7; bit >= 0; --bit) {
        const unsigned index = (b >> bit & 1) | (r >> bit & 1) << 1 | (gr >> bit & 1) << 2 |
                               (e >> bit & 1) << 3;
        *out++ = palette[index];
      }
    }
  }
}

void drawCell(Frame& frame, int row, int column, const CellPattern& p, uint8_t attribute) {
  if (attribute & textSecret) return;
  const uint32_t colour = textColour(attribute);
  const bool reverse = attribute & textReverse;
  for (int y = 0; y < cellHeight; ++y) {
    uint16_t bits = p.rows[y];
    if ((attribute & textUnderline) && y == cellHeight - 1) bits = 0xFFFF;
    uint32_t* out = &frame.pixels[size_t((row * cellHeight + y) * Frame::width + column * cellWidth)];
    for (int x = 0; x < p.width; ++x) {
      const bool set = bits & (0x8000 >> x);
      if (set != reverse) out[x] = colour;
    }
  }
}

void drawText(const TextLayer& text, const Font& font, Frame& frame) {
  const int lastRow = text.functionKeysShown ? TextLayer::rows - 1 : TextLayer::rows;
  for (int row = 0; row < lastRow; ++row) {
    for (int column = 0; column < TextLayer::columns; ++column) {
      const TextCell& cell = text.cells[row][column];
      if (cell.part == TextCellRight) continue;
      const bool blank = cell.code == ' ' && !(cell.attribute & (textReverse | textUnderline));
      if (blank) continue;
      const int cells = cell.part == TextCellLeft && column + 1 < TextLayer::columns ? 2 : 1;
      drawCell(frame, row, column, cellPattern(font, cell.code, cells), cell.attribute);
    }
  }
}

// Ten reverse fields with the key names, five on each side of the middle.
void drawFunctionKeyLine(const Font& font, Frame& frame) {
  const uint8_t attribute = textWhite | textReverse;
  for (int key = 0; key < 10; ++key) {
    const int first = key < 5 ? 1 + 7 * key : 42 + 7 * (key - 5);
    const char label[7] = {' ', 'F', char(key < 9 ? '1' + key : '1'), char(key < 9 ? ' ' : '0'),
                           ' ', ' ', '\0'};
    for (int i = 0; i < 6; ++i) {
      drawCell(frame, TextLayer::rows - 1, first + i, cellPattern(font, uint8_t(label[i]), 1),
               attribute);
    }
  }
}

void drawCursor(const TextLayer& text, Frame& frame) {
  for (int y = 0; y < cellHeight; ++y) {
    uint32_t* out =
        &frame.pixels[size_t((text.row * cellHeight + y) * Frame::width + text.column * cellWidth)];
    for (int x = 0; x < cellWidth; ++x) out[x] ^= cursorInversion;
  }
}

bool shapePixel(const PointerShape& s, int x, int y) {
  return x >= 0 && x < 16 && y >= 0 && y < 16 && (s.rows[y] & (0x8000 >> x));
}

void drawPointer(const MouseDriver& mouse, Frame& frame) {
  const PointerShape& s = mouse.shape;
  const int left = mouse.x - s.hotX;
  const int top = mouse.y - s.hotY;
  auto plot = [&](int x, int y, uint32_t colour) {
    if (x >= 0 && x < Frame::width && y >= 0 && y < Frame::height) {
      frame.pixels[size_t(y * Frame::width + x)] = colour;
    }
  };
  for (int y = -1; y <= 16; ++y) {
    for (int x = -1; x <= 16; ++x) {
      if (shapePixel(s, x, y)) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy) {
        for (int dx = -1; dx <= 1 && !touches; ++dx) touches = shapePixel(s, x + dx, y + dy);
      }
      if (touches) plot(left + x, top + y, black);
    }
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (shapePixel(s, x, y)) plot(left + x, top + y, white);
    }
  }
}

}  // namespace

void renderScreen(const ScreenSources& screen, const Font& font, Frame& frame, bool pointer) {
  drawGraphics(screen.graphics, frame);
  drawText(screen.text, font, frame);
  if (screen.text.functionKeysShown) drawFunctionKeyLine(font, frame);
  if (screen.text.cursorShown) drawCursor(screen.text, frame);
  if (pointer && screen.mouse.pointerShown()) drawPointer(screen.mouse, frame);
}

std::vector<char32_t> shownCharacters() {
  std::vector<bool> seen(0x10000);
  std::vector<char32_t> characters;
  for (uint32_t code = 0; code < 0x10000; ++code) {
    const char32_t c = shownCharacter(uint16_t(code));
    if (c && c < seen.size() && !seen[c]) {
      seen[c] = true;
      characters.push_back(c);
    }
  }
  return characters;
}

}  // namespace pc98
