#include "machine/screen/screen.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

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

// Bit 0 of the masked value lights red, bit 1 green and bit 2 blue, so 3 gives 0xFFFF00, yellow.
uint32_t textColour(uint8_t attribute) {
  const int c = attribute & textColourMask;
  return ((c & 1) ? 0xFF0000u : 0) | ((c & 2) ? 0x00FF00u : 0) | ((c & 4) ? 0x0000FFu : 0);
}

// Symbols whose narrow glyph is widened rather than centred in a
// full-width cell.
bool widenedSymbol(char32_t c) {
  return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2500 && c <= 0x26FF);
}

// Each pixel becomes a pair: 0xA0 gives 0xCC00.
uint16_t doubled(uint8_t byte) {
  uint16_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (byte & (0x80 >> bit)) out |= uint16_t(0xC000 >> (2 * bit));
  }
  return out;
}

// A pixel is set if either of its pair is, so a one-pixel stroke survives: 0x4000 gives 0x80.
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
  // A glyph with no pixels leaves top at 16 and takes this branch too, giving blank rows. One more
  // than 8 rows high has no room to double in height.
  if (top == cellHeight || 2 * height > cellHeight) {
    for (int y = 0; y < cellHeight; ++y) p.rows[y] = doubled(rows[y]);
    return;
  }
  // Rows 5 to 8 have height 4, so newTop is 14 / 2 - 4 = 3 and the result fills rows 3 to 10. The
  // clamp keeps glyphs near an edge inside the cell: rows 0 to 3 would give -2 and start at 0
  // instead.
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
  // A missing glyph gives a blank pattern of the full width, so reverse and underline still show.
  if (!g.width) return p;
  if (g.width == 8 && cells == 2 && widenedSymbol(c)) {
    widen(g.rows, p);
    return p;
  }
  for (int y = 0; y < cellHeight; ++y) {
    if (g.width == 16) {
      const uint16_t row = uint16_t(g.rows[2 * y] << 8 | g.rows[2 * y + 1]);
      // One-cell patterns sit in the high byte, as drawCell reads from bit 15 down.
      p.rows[y] = cells == 2 ? row : uint16_t(halved(row) << 8);
    } else {
      p.rows[y] = uint16_t(g.rows[y] << (cells == 2 ? 4 : 8));  // centred in a full-width cell
    }
  }
  return p;
}

// Where the screen is drawn: one pixel a 0xRRGGBB word (Frame), or one a
// palette index (IndexedFrame). A canvas gives a row's pixels, the pixel
// of a colour and the pixel the cursor makes of one.
class RgbCanvas {
 public:
  using Pixel = uint32_t;
  explicit RgbCanvas(Frame& frame) : frame_(frame) {}
  Pixel* row(int y) { return &frame_.pixels[size_t(y * Frame::width)]; }
  Pixel pixel(uint32_t colour) { return colour; }
  Pixel inverted(Pixel p) { return p ^ cursorInversion; }

 private:
  Frame& frame_;
};

class IndexCanvas {
 public:
  using Pixel = uint8_t;
  explicit IndexCanvas(IndexedFrame& frame) : frame_(frame) { frame_.colours.clear(); }
  Pixel* row(int y) { return &frame_.pixels[size_t(y * IndexedFrame::width)]; }
  Pixel pixel(uint32_t colour) {
    const auto& c = frame_.colours;
    for (size_t i = 0; i < c.size(); ++i) {
      if (c[i] == colour) return Pixel(i);
    }
    // A screen has a few dozen colours at most; a 257th would take the
    // first's place rather than a slot that does not exist.
    if (c.size() == 256) return 0;
    frame_.colours.push_back(colour);
    return Pixel(c.size() - 1);
  }
  Pixel inverted(Pixel p) { return pixel(frame_.colours[p] ^ cursorInversion); }
  // The graphics palette's colours as indices 0 to 15 (before any other):
  // the planes' own colour numbers are then the pixels.
  void takePalette(const Graphics& g) {
    frame_.colours.clear();
    for (int i = 0; i < 16; ++i) frame_.colours.push_back(g.colour(i));
  }

 private:
  IndexedFrame& frame_;
};

// Eight pixels of the planes' bytes at a time: each byte's bits spread to
// one a byte, leftmost first.
constexpr std::array<uint64_t, 256> spreadBits = [] {
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    for (int bit = 0; bit < 8; ++bit) {
      if (b & (0x80 >> bit)) t[size_t(b)] |= uint64_t(1) << (8 * bit);
    }
  }
  return t;
}();

template <typename Canvas>
void drawGraphics(const Graphics& g, Canvas& canvas) {
  using Pixel = typename Canvas::Pixel;
  if (!g.displayOn) {
    const Pixel off = canvas.pixel(black);
    for (int y = 0; y < Frame::height; ++y) std::fill_n(canvas.row(y), Frame::width, off);
    return;
  }
  constexpr bool indices = std::is_same_v<Canvas, IndexCanvas>;
  Pixel palette[16];
  if constexpr (indices) canvas.takePalette(g);
  for (int i = 0; i < 16; ++i) palette[i] = indices ? Pixel(i) : canvas.pixel(g.colour(i));
  const auto& page = g.pages[size_t(g.displayPage)];
  for (int y = 0; y < Frame::height; ++y) {
    const int line = g.lines == 200 ? y / 2 : y;
    Pixel* out = canvas.row(y);
    for (int x = 0; x < planeBytes / Frame::height; ++x) {
      const size_t o = size_t(line * 80 + x);
      // The eight pixels' indices, one a byte: blue, red, green, fourth as
      // bits 0 to 3.
      const uint64_t eight = spreadBits[page[PlaneBlue][o]] | spreadBits[page[PlaneRed][o]] << 1 |
                             spreadBits[page[PlaneGreen][o]] << 2 |
                             spreadBits[page[PlaneFourth][o]] << 3;
      if constexpr (indices) {
        static_assert(std::endian::native == std::endian::little);  // the leftmost pixel first
        std::memcpy(out, &eight, 8);
        out += 8;
      } else {
        for (int i = 0; i < 8; ++i) *out++ = palette[eight >> (8 * i) & 15];
      }
    }
  }
}

template <typename Canvas>
void drawCell(Canvas& canvas, int row, int column, const CellPattern& p, uint8_t attribute) {
  if (attribute & textSecret) return;
  const typename Canvas::Pixel colour = canvas.pixel(textColour(attribute));
  const bool reverse = attribute & textReverse;
  for (int y = 0; y < cellHeight; ++y) {
    uint16_t bits = p.rows[y];
    if ((attribute & textUnderline) && y == cellHeight - 1) bits = 0xFFFF;
    typename Canvas::Pixel* out = canvas.row(row * cellHeight + y) + column * cellWidth;
    for (int x = 0; x < p.width; ++x) {
      const bool set = bits & (0x8000 >> x);
      if (set != reverse) out[x] = colour;
    }
  }
}

template <typename Canvas>
void drawText(const TextLayer& text, const Font& font, Canvas& canvas) {
  const int lastRow = text.functionKeysShown ? TextLayer::rows - 1 : TextLayer::rows;
  for (int row = 0; row < lastRow; ++row) {
    for (int column = 0; column < TextLayer::columns; ++column) {
      const TextCell& cell = text.cells[row][column];
      if (cell.part == TextCellRight) continue;
      const bool blank = cell.code == ' ' && !(cell.attribute & (textReverse | textUnderline));
      if (blank) continue;
      const int cells = cell.part == TextCellLeft && column + 1 < TextLayer::columns ? 2 : 1;
      drawCell(canvas, row, column, cellPattern(font, cell.code, cells), cell.attribute);
    }
  }
}

// Ten reverse fields with the key names, five on each side of the middle.
template <typename Canvas>
void drawFunctionKeyLine(const Font& font, Canvas& canvas) {
  const uint8_t attribute = textWhite | textReverse;
  for (int key = 0; key < 10; ++key) {
    const int first = key < 5 ? 1 + 7 * key : 42 + 7 * (key - 5);
    const char label[7] = {
        ' ', 'F', char(key < 9 ? '1' + key : '1'), char(key < 9 ? ' ' : '0'), ' ', ' ', '\0'};
    for (int i = 0; i < 6; ++i) {
      drawCell(canvas, TextLayer::rows - 1, first + i, cellPattern(font, uint8_t(label[i]), 1),
               attribute);
    }
  }
}

template <typename Canvas>
void drawCursor(const TextLayer& text, Canvas& canvas) {
  for (int y = 0; y < cellHeight; ++y) {
    typename Canvas::Pixel* out = canvas.row(text.row * cellHeight + y) + text.column * cellWidth;
    for (int x = 0; x < cellWidth; ++x) out[x] = canvas.inverted(out[x]);
  }
}

// Coordinates outside the shape count as unset, which lets the rim search look past its edges.
bool shapePixel(const PointerShape& s, int x, int y) {
  return x >= 0 && x < 16 && y >= 0 && y < 16 && (s.rows[y] & (0x8000 >> x));
}

template <typename Canvas>
void drawPointer(const MouseDriver& mouse, Canvas& canvas) {
  const PointerShape& s = mouse.shape;
  const int left = mouse.x - s.hotX;
  const int top = mouse.y - s.hotY;
  auto plot = [&](int x, int y, typename Canvas::Pixel p) {
    if (x >= 0 && x < Frame::width && y >= 0 && y < Frame::height) canvas.row(y)[x] = p;
  };
  const typename Canvas::Pixel outline = canvas.pixel(black), fill = canvas.pixel(white);
  for (int y = -1; y <= 16; ++y) {
    for (int x = -1; x <= 16; ++x) {
      if (shapePixel(s, x, y)) continue;
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy) {
        for (int dx = -1; dx <= 1 && !touches; ++dx) touches = shapePixel(s, x + dx, y + dy);
      }
      if (touches) plot(left + x, top + y, outline);
    }
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (shapePixel(s, x, y)) plot(left + x, top + y, fill);
    }
  }
}

template <typename Canvas>
void render(const ScreenSources& screen, const Font& font, Canvas& canvas, bool pointer) {
  drawGraphics(screen.graphics, canvas);
  drawText(screen.text, font, canvas);
  if (screen.text.functionKeysShown) drawFunctionKeyLine(font, canvas);
  if (screen.text.cursorShown) drawCursor(screen.text, canvas);
  if (pointer && screen.mouse.pointerShown()) drawPointer(screen.mouse, canvas);
}

}  // namespace

void renderScreen(const ScreenSources& screen, const Font& font, Frame& frame, bool pointer) {
  RgbCanvas canvas(frame);
  render(screen, font, canvas, pointer);
}

void renderScreen(const ScreenSources& screen, const Font& font, IndexedFrame& frame,
                  bool pointer) {
  IndexCanvas canvas(frame);
  render(screen, font, canvas, pointer);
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
