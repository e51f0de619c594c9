// Glyphs of a Unifont .hex file: "XXXX:" then 32 hex digits (8 x 16) or 64
// (16 x 16) a glyph, rows top first.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace glyphsheet {

struct FontGlyph {
  int width = 0;                // 8 or 16
  std::vector<uint16_t> rows;   // 16 rows, bit (width - 1 - x) is pixel x
  bool get(int x, int y) const { return (rows[y] >> (width - 1 - x)) & 1; }
};

struct Font {
  std::map<char32_t, FontGlyph> glyphs;
  const FontGlyph* find(char32_t c) const {
    auto it = glyphs.find(c);
    return it == glyphs.end() ? nullptr : &it->second;
  }
};

// Reads a .hex file; false with a message naming the line when it cannot.
bool loadFont(const std::string& path, Font& font, std::string& error);

// Splits UTF-8 into code points; false on a malformed sequence.
bool decodeUtf8(const std::string& text, std::u32string& out);

}  // namespace glyphsheet
