// Reading back the PNG files a run wrote, for tests.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hosttest {

// A picture as 8-bit R, G, B triples, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // empty when the file could not be read
};

inline Picture readPng(const std::string& path) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return p;
  p.width = int(image.width);
  p.height = int(image.height);
  p.rgb = std::move(rgb);
  return p;
}

}  // namespace hosttest
