// RGB pictures for the contact sheet and the preview, written as PNG by
// the hosts' writer (host/common/png_writer.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace glyphsheet {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  RgbImage() = default;
  RgbImage(int w, int h, Rgb fill = {}) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgb get(int x, int y) const { return inside(x, y) ? pixels[size_t(y) * width + x] : Rgb{}; }
  void set(int x, int y, Rgb c) {
    if (inside(x, y)) pixels[size_t(y) * width + x] = c;
  }
};

// False with a message when the file cannot be written.
bool writePng(const std::string& path, const RgbImage& image, std::string& error);

}  // namespace glyphsheet
