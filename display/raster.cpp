#include "display/raster.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/hardware.hpp"
#include "display/graphics.hpp"

// Plane layout: pixel (x, y) is bit 7 - x % 8 of byte y * 80 + x / 8 of
// each plane, so the leftmost pixel of a byte is its most significant bit.
//
// The operations take the callers' word that their pixels lie on the
// screen. The planes here are memory of exactly 32,000 bytes each, so a
// pixel off the screen is ignored and an image that would not lie wholly
// on the screen is neither cut nor put, rather than touching memory beyond
// a plane.

namespace {

constexpr int imageHeaderBytes = imageBlockHeaderBytes;
constexpr int imagePlanes = 3;  // blue, red, green; the fourth plane is not stored

bool onScreen(int x, int y) { return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight; }

// Bytes of one plane row of an image W pixels wide: a multiple of 8 still
// gets a spare byte, which the format keeps at 0.
int imageRowBytes(int width) { return width / 8 + 1; }

uint16_t readWord(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void writeWord(uint8_t* p, uint16_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
}

void setPlaneBit(uint8_t* plane, int offset, uint8_t mask, bool set) {
  if (set) {
    plane[offset] |= mask;
  } else {
    plane[offset] &= uint8_t(~mask);
  }
}

// Put modes as combining rules of screen bits with image bits, for one
// byte or for eight bytes side by side in a word.
struct CombineCopy {
  template <class T>
  static T apply(T, T image) {
    return image;
  }
};
struct CombineXor {
  template <class T>
  static T apply(T screen, T image) {
    return T(screen ^ image);
  }
};
struct CombineOr {
  template <class T>
  static T apply(T screen, T image) {
    return T(screen | image);
  }
};
struct CombineAnd {
  template <class T>
  static T apply(T screen, T image) {
    return T(screen & image);
  }
};
struct CombineInvert {
  template <class T>
  static T apply(T, T image) {
    return T(~image);
  }
};

// Combines image into the bits of mask only; the other pixels of the
// screen byte keep their value.
template <class Combine>
void combineMasked(uint8_t& screen, uint8_t image, uint8_t mask) {
  screen = uint8_t((screen & ~mask) | (Combine::apply(screen, image) & mask));
}

// Eight bytes as one word, in memory order.
uint64_t load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Joins two neighbouring bytes into one by two shifts: the low bits of the
// first become the high bits of the result, the high bits of the second
// its low bits (0 < left < 8). Long rows join eight pairs side by side in
// a word; the masks drop the bits that a shift moves across a byte
// boundary, so each byte still comes out of its own two shifts.
struct ByteJoin {
  int left = 1;            // shift of the first byte
  int right = 7;           // 8 - left: shift of the second byte
  uint64_t firstBits = 0;  // in each byte, the bits that come from the first byte

  explicit ByteJoin(int leftShift)
      : left(leftShift),
        right(8 - leftShift),
        firstBits(0x0101010101010101u * uint8_t(0xFF << leftShift)) {}

  uint8_t join(uint8_t first, uint8_t second) const {
    return uint8_t(first << left | second >> right);
  }
  // Bytes first[0..7] joined with second[0..7].
  uint64_t join8(const uint8_t* first, const uint8_t* second) const {
    return ((load8(first) << left) & firstBits) | ((load8(second) >> right) & ~firstBits);
  }
};

// One plane row of an image put at sub-byte offset s (u = 8 - s). Screen
// byte k of the row takes the image bits that fall on it: the low s bits
// of source byte k - 1 and the high u bits of source byte k. Only the first
// and the last screen byte are partial, so only they are masked.
struct PutRowShape {
  int s = 0;              // x mod 8
  int u = 8;              // 8 - s
  int screenBytes = 0;    // screen bytes the row touches, 1 or more
  bool spills = false;    // the last screen byte holds only the tail of the last source byte
  uint8_t firstMask = 0;  // pixels of the first screen byte that belong to the image
  uint8_t lastMask = 0;   // the same for the last screen byte
};

PutRowShape putRowShape(int x, int width) {
  PutRowShape shape;
  shape.s = x % 8;
  shape.u = 8 - shape.s;
  shape.screenBytes = (shape.s + width + 7) / 8;
  shape.spills = shape.screenBytes > imageRowBytes(width);
  shape.firstMask = uint8_t(0xFF >> shape.s);
  const int e = (x + width) % 8;  // pixels of the last screen byte that are covered
  shape.lastMask = e == 0 ? 0xFF : uint8_t(0xFF << (8 - e));
  if (shape.screenBytes == 1) {
    shape.firstMask &= shape.lastMask;
  }
  return shape;
}

// The shape comes by value: the compiler may then keep it in registers
// instead of reloading it after every store into the planes.
template <class Combine>
void putRow(uint8_t* __restrict screen, const uint8_t* __restrict source, const PutRowShape shape) {
  const int s = shape.s;
  const int last = shape.screenBytes - 1;
  combineMasked<Combine>(screen[0], uint8_t(source[0] >> s), shape.firstMask);
  if (last == 0) return;
  int k = 1;
  if (s == 0) {
    for (; k + 8 <= last; k += 8) {
      store8(screen + k, Combine::apply(load8(screen + k), load8(source + k)));
    }
    for (; k < last; ++k) screen[k] = Combine::apply(screen[k], source[k]);
  } else {
    const ByteJoin joint(shape.u);
    for (; k + 8 <= last; k += 8) {
      store8(screen + k,
             Combine::apply(load8(screen + k), joint.join8(source + k - 1, source + k)));
    }
    for (; k < last; ++k)
      screen[k] = Combine::apply(screen[k], joint.join(source[k - 1], source[k]));
  }
  // A spilling row has no source byte 'last': its image ends within byte
  // last - 1, and reading further would take the next plane row.
  uint8_t tail = uint8_t(source[last - 1] << shape.u);
  if (!shape.spills) tail |= uint8_t(source[last] >> s);
  combineMasked<Combine>(screen[last], tail, shape.lastMask);
}

template <class Combine>
void putRows(uint8_t* const planes[imagePlanes], int x, int y, int width, int height,
             const uint8_t* source) {
  const PutRowShape shape = putRowShape(x, width);
  const int rowBytes = imageRowBytes(width);
  for (int r = 0; r < height; ++r) {
    const int offset = (y + r) * planeRowBytes + x / 8;
    for (int p = 0; p < imagePlanes; ++p, source += rowBytes) {
      putRow<Combine>(planes[p] + offset, source, shape);
    }
  }
}

// One plane row cut at sub-byte offset s: image byte j is made of source
// bytes j and j + 1. Only bytes that hold pixels of the image are read, so
// a row ending at the right edge of the last line never looks past the
// plane; the bits the skipped byte would give are masked away anyway.
void getRow(uint8_t* __restrict image, const uint8_t* __restrict source, int width, int s) {
  const int rowBytes = imageRowBytes(width);
  const int full = rowBytes - 1;  // image bytes with all 8 pixels inside the rectangle
  const int t = width % 8;
  if (s == 0) {
    std::memcpy(image, source, size_t(full));
  } else {
    const ByteJoin joint(s);
    int j = 0;
    for (; j + 8 <= full; j += 8) store8(image + j, joint.join8(source + j, source + j + 1));
    for (; j < full; ++j) image[j] = joint.join(source[j], source[j + 1]);
  }
  uint8_t tail = 0;
  if (t != 0) {
    tail = uint8_t(source[full] << s);
    if (s + t > 8) tail |= uint8_t(source[full + 1] >> (8 - s));
    tail &= uint8_t(0xFF << (8 - t));
  }
  image[full] = tail;
}

void imagePlanePointers(uint8_t* planes[imagePlanes]) {
  planes[0] = machine->plane(pc98::PlaneBlue);
  planes[1] = machine->plane(pc98::PlaneRed);
  planes[2] = machine->plane(pc98::PlaneGreen);
}

// The four planes of the drawing page, blue, red, green, fourth.
struct DrawingPlanes {
  uint8_t* plane[4];
};

DrawingPlanes drawingPlanes() {
  return {{machine->plane(pc98::PlaneBlue), machine->plane(pc98::PlaneRed),
           machine->plane(pc98::PlaneGreen), machine->plane(pc98::PlaneFourth)}};
}

inline void plotPixelOn(const DrawingPlanes& planes, int x, int y, int16_t colour) {
  if (!onScreen(x, y)) return;
  const int offset = y * planeRowBytes + x / 8;
  const uint8_t mask = uint8_t(0x80 >> (x % 8));
  setPlaneBit(planes.plane[0], offset, mask, colour & 1);
  setPlaneBit(planes.plane[1], offset, mask, colour & 2);
  setPlaneBit(planes.plane[2], offset, mask, colour & 4);
  setPlaneBit(planes.plane[3], offset, mask, colour & 8);
}

// A row of pixels x1..x2 (x1 <= x2) at y, cut to the screen: the same
// pixels plotPixelOn sets one by one, a byte of each plane at a time.
void drawSpan(const DrawingPlanes& planes, int x1, int x2, int y, int16_t colour) {
  if (y < 0 || y >= screenHeight) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, screenWidth - 1);
  if (x1 > x2) return;
  const int row = y * planeRowBytes;
  for (int p = 0; p < 4; ++p) {
    uint8_t* line = planes.plane[p] + row;
    const bool set = colour & (1 << p);
    for (int b = x1 / 8; b <= x2 / 8; ++b) {
      const int from = std::max(x1, b * 8) % 8, to = std::min(x2, b * 8 + 7) % 8;
      setPlaneBit(line, b, uint8_t((0xFF >> from) & (0xFF << (7 - to))), set);
    }
  }
}

bool drawing = true;

}  // namespace

void setDrawingOn(bool on) { drawing = on; }
bool drawingOn() { return drawing; }
void rasterReset() { drawing = true; }

void plotPixel(int16_t x, int16_t y, int16_t colour) {
  if (!drawing || !onScreen(x, y)) return;
  plotPixelOn(drawingPlanes(), x, y, colour);
}

// Integer Bresenham along the major axis, both end points included. The
// line always runs in the direction in which its major coordinate grows,
// so drawing it from either end sets the same pixels; a diagonal counts as
// y-major.
void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  if (!drawing) return;
  const DrawingPlanes planes = drawingPlanes();  // once a line, not four times a dot
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 > y1 ? y2 - y1 : y1 - y2;
  if (dy == 0) {  // the staff's lines and the boxes' edges
    drawSpan(planes, std::min(x1, x2), std::max(x1, x2), y1, colour);
    return;
  }
  if (dx > dy) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = y2 > y1 ? 1 : -1;
    int err = dx / 2;
    for (int x = x1, y = y1; x <= x2; ++x) {
      plotPixelOn(planes, x, y, colour);
      err -= dy;
      if (err < 0) {
        err += dx;
        y += step;
      }
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const int step = x2 > x1 ? 1 : -1;
    int err = dy / 2;
    for (int y = y1, x = x1; y <= y2; ++y) {
      plotPixelOn(planes, x, y, colour);
      err -= dx;
      if (err < 0) {
        err += dy;
        x += step;
      }
    }
  }
}

void drawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  drawLine(x1, y1, x2, y1, colour);
  drawLine(x1, y2, x2, y2, colour);
  drawLine(x1, y1, x1, y2, colour);
  drawLine(x2, y1, x2, y2, colour);
}

// Computed in 16 bits, as the block's size field and its allocation are:
// a block of 65,536 bytes or more does not fit the format.
uint16_t imageBlockSize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const int16_t width = int16_t(x2 - x1 + 1);
  const int16_t height = int16_t(y2 - y1 + 1);
  const uint16_t rowBytes = uint16_t(width / 8 + 1);
  return uint16_t(rowBytes * uint16_t(height) * imagePlanes + imageHeaderBytes);
}

void getImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock* block) {
  if (!onScreen(x1, y1) || !onScreen(x2, y2) || x1 > x2 || y1 > y2) return;
  const int width = x2 - x1 + 1;
  const int height = y2 - y1 + 1;
  writeWord(block, uint16_t(width));
  writeWord(block + 2, uint16_t(height));
  if (!drawing) return;
  uint8_t* planes[imagePlanes];
  imagePlanePointers(planes);
  const int s = x1 % 8;
  const int rowBytes = imageRowBytes(width);
  uint8_t* image = block + imageHeaderBytes;
  for (int r = 0; r < height; ++r) {
    const int offset = (y1 + r) * planeRowBytes + x1 / 8;
    for (int p = 0; p < imagePlanes; ++p, image += rowBytes) {
      getRow(image, planes[p] + offset, width, s);
    }
  }
}

// Only the low 8 bits of the mode count, read as a signed number; every
// value without a rule of its own inverts.
void putImage(int16_t x, int16_t y, const ImageBlock* block, int16_t mode) {
  if (!drawing) return;
  const int width = readWord(block);
  const int height = readWord(block + 2);
  if (width == 0 || height == 0 || !onScreen(x, y) || x + width > screenWidth ||
      y + height > screenHeight) {
    return;
  }
  uint8_t* planes[imagePlanes];
  imagePlanePointers(planes);
  const uint8_t* source = block + imageHeaderBytes;
  switch (int8_t(mode & 0xFF)) {
    case PutCopy:
      putRows<CombineCopy>(planes, x, y, width, height, source);
      break;
    case PutXor:
      putRows<CombineXor>(planes, x, y, width, height, source);
      break;
    case PutOr:
      putRows<CombineOr>(planes, x, y, width, height, source);
      break;
    case PutAnd:
      putRows<CombineAnd>(planes, x, y, width, height, source);
      break;
    default:
      putRows<CombineInvert>(planes, x, y, width, height, source);
      break;
  }
}

// The sheet goes into the three colour planes alike, so it shows in colour
// 7. Bytes missing at the end of a short file count as 0xFF; a file that
// cannot be opened leaves the page as it was.
int32_t loadGlyphSheet(const char* fileName) {
  const int handle = machine->dosOpen(fileName, pc98::DosOpenRead);
  if (handle < 0) return -1;
  uint8_t* red = machine->plane(pc98::PlaneRed);
  int loaded = 0;
  while (loaded < glyphSheetBytes) {
    const int got = machine->dosRead(handle, red + loaded, glyphSheetBytes - loaded);
    if (got <= 0) break;
    loaded += got;
  }
  machine->dosClose(handle);
  std::memset(red + loaded, 0xFF, size_t(glyphSheetBytes - loaded));
  std::memcpy(machine->plane(pc98::PlaneGreen), red, glyphSheetBytes);
  std::memcpy(machine->plane(pc98::PlaneBlue), red, glyphSheetBytes);
  return loaded;
}

const char* obtainKeptImages(const KeptImage* images, int count) {
  for (int i = 0; i < count; ++i) {
    const KeptImage& image = images[i];
    if (*image.block) continue;
    const ScreenRect& r = image.rect;
    *image.block = static_cast<ImageBlock*>(memAllocate(imageBlockSize(r.x1, r.y1, r.x2, r.y2)));
    if (!*image.block) return image.name;
  }
  return nullptr;
}

void releaseKeptImages(const KeptImage* images, int count) {
  for (int i = 0; i < count; ++i) {
    memRelease(*images[i].block);
    *images[i].block = nullptr;
  }
}
