// Glyphs of a Unifont .hex file, as the lettering of the sheet uses them:
// the file is read by the text layer's own font reader, and each glyph is
// taken out of it as rows of bits when it is first asked for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "machine/screen/font.hpp"

namespace glyphsheet {

struct FontGlyph {
  int width = 0;               // 8 or 16
  std::vector<uint16_t> rows;  // 16 rows, bit (width - 1 - x) is pixel x
  bool get(int x, int y) const { return (rows[y] >> (width - 1 - x)) & 1; }
};

struct Font {
  pc98::Font hex;                                // the file as read
  mutable std::map<char32_t, FontGlyph> glyphs;  // taken out of it (or set by hand)
  const FontGlyph* find(char32_t c) const;
};

// Reads a .hex file; false with a message when it cannot be read or holds
// no glyph.
bool loadFont(const std::string& path, Font& font, std::string& error);

// Splits UTF-8 into code points; false on a malformed sequence.
bool decodeUtf8(const std::string& text, std::u32string& out);

}  // namespace glyphsheet
