#include "tools/glyphsheet/unifont.hpp"

#include <fstream>

namespace glyphsheet {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool loadFont(const std::string& path, Font& font, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open the font";
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    const std::string bits = colon == std::string::npos ? "" : line.substr(colon + 1);
    if (colon == std::string::npos || colon == 0 || colon > 6 || (bits.size() != 32 && bits.size() != 64)) {
      error = path + ":" + std::to_string(lineNumber) + ": not a glyph line";
      return false;
    }
    char32_t code = 0;
    for (size_t i = 0; i < colon; ++i) {
      const int v = hexValue(line[i]);
      if (v < 0) {
        error = path + ":" + std::to_string(lineNumber) + ": bad code point";
        return false;
      }
      code = code * 16 + char32_t(v);
    }
    FontGlyph glyph;
    glyph.width = bits.size() == 32 ? 8 : 16;
    const size_t digits = bits.size() / 16;
    for (int row = 0; row < 16; ++row) {
      uint16_t value = 0;
      for (size_t i = 0; i < digits; ++i) {
        const int v = hexValue(bits[row * digits + i]);
        if (v < 0) {
          error = path + ":" + std::to_string(lineNumber) + ": bad glyph bits";
          return false;
        }
        value = uint16_t(value * 16 + v);
      }
      glyph.rows.push_back(value);
    }
    font.glyphs[code] = std::move(glyph);
  }
  return true;
}

bool decodeUtf8(const std::string& text, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = text[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) return false;
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = text[i + k];
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    out.push_back(code);
    i += extra + 1;
  }
  return true;
}

}  // namespace glyphsheet
