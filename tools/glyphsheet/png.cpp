/*
 * Packs each pixel into a 0x00RRGGBB word, row by row, and passes the array to the host's PNG
 * writer, returning its result and message.
 */
#include "tools/glyphsheet/png.hpp"

#include "host/common/png_writer.hpp"

namespace glyphsheet {

bool writePng(const std::string& path, const RgbImage& image, std::string& error) {
  std::vector<uint32_t> pixels;
  pixels.reserve(image.pixels.size());
  for (const Rgb& p : image.pixels)
    pixels.push_back(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
  return host::writePng(path, image.width, image.height, pixels, error);
}

}  // namespace glyphsheet
