#include "tools/glyphsheet/unifont.hpp"

#include <fstream>
#include <sstream>

#include "machine/utf8.hpp"

namespace glyphsheet {

const FontGlyph* Font::find(char32_t c) const {
  auto it = glyphs.find(c);
  if (it != glyphs.end()) return &it->second;
  const pc98::Glyph g = hex.glyph(c);
  if (g.width == 0) return nullptr;
  FontGlyph glyph;
  glyph.width = g.width;
  const int bytes = g.width / 8;
  for (int row = 0; row < 16; ++row) {
    uint16_t value = 0;
    for (int i = 0; i < bytes; ++i) value = uint16_t(value << 8 | g.rows[row * bytes + i]);
    glyph.rows.push_back(value);
  }
  return &glyphs.emplace(c, std::move(glyph)).first->second;
}

bool loadFont(const std::string& path, Font& font, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the font";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Lines the reader skips (glyphs beyond the basic plane) are none the
  // sheet letters with; a glyph the lettering needs and the file lacks is
  // refused where it is asked for.
  font.hex = pc98::Font::fromHex(text.str());
  if (font.hex.glyphCount() == 0) {
    error = path + ": no glyph in the font";
    return false;
  }
  return true;
}

bool decodeUtf8(const std::string& text, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const int64_t code = pc98::nextUtf8(text, i);
    if (code < 0) return false;
    out.push_back(char32_t(code));
  }
  return true;
}

}  // namespace glyphsheet
