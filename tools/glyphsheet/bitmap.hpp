// A one-bit picture, one byte a pixel while it is being built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glyphsheet {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width x height, 1 = drawn

  Bitmap() = default;
  Bitmap(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool get(int x, int y) const { return inside(x, y) && pixels[size_t(y) * width + x]; }
  void set(int x, int y, bool on = true) {
    if (inside(x, y)) pixels[size_t(y) * width + x] = on;
  }
};

// The sheet file: 80 bytes a line, top line first, the leftmost pixel in
// the most significant bit, a set bit a drawn pixel.
std::vector<uint8_t> packSheet(const Bitmap& sheet);
// The reverse; a short file leaves the rest of the sheet clear.
Bitmap unpackSheet(const std::vector<uint8_t>& bytes);

}  // namespace glyphsheet
