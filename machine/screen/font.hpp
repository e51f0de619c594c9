// The glyphs the text layer is drawn with, read from a GNU Unifont .hex
// text (unifont_jp.hex: the Japanese forms): one glyph a line, "XXXX:"
// then 32 hex digits (8 x 16 pixels, two digits a row) or 64 (16 x 16,
// four digits a row), the most significant bit leftmost.
//
// The font is kept in its compact form (toBytes), which a cache of it
// holds as it stands: a font can so be used in place over a cache file
// mapped into memory (view), touching only the glyphs it draws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc98 {

struct Glyph {
  const uint8_t* rows = nullptr;  // 16 rows of width / 8 bytes
  int width = 0;                  // 8 or 16; 0 when the font has no glyph
};

class Font {
 public:
  Font() = default;
  // Lines that are not a glyph of the basic plane are skipped and counted.
  static Font fromHex(std::string_view text);
  // The glyphs in a compact form for a cache of the font, and back: false
  // for bytes that are not such a form (damaged, cut short). fromBytes
  // copies them and checks them whole; view uses them where they are, so
  // they must outlive the font (a cache file mapped for the program's
  // life), and checks only what keeps every look inside them (a damaged
  // glyph shows as none).
  std::string toBytes() const;
  static bool fromBytes(std::string_view bytes, Font& font);
  static bool view(std::string_view bytes, Font& font);

  // The glyphs of these characters alone (those the font has): a smaller
  // font that draws them as this one does.
  Font only(const std::vector<char32_t>& characters) const;

  Glyph glyph(char32_t c) const;
  size_t glyphCount() const { return count_; }
  size_t skippedLines() const { return skipped_; }

 private:
  // The rows of every rowsEvery-th record begin where the form's table
  // says.
  static constexpr uint32_t rowsEvery = 32;
  static size_t tablesBytes(size_t count);

  // Glyphs gathered by code point, before they are put in the compact form.
  struct GlyphTable {
    std::vector<uint32_t> index =
        std::vector<uint32_t>(0x10000, 0);                         // offset into bits + 1, 0 = none
    std::vector<uint8_t> wide = std::vector<uint8_t>(0x10000, 0);  // 1: 16 pixels wide
    std::vector<uint8_t> bits;                                     // the rows, glyph after glyph
    size_t count = 0;                                              // glyphs
    size_t skipped = 0;                                            // lines that were no glyph
    void add(uint32_t code, const uint8_t* rows, int width);
  };
  static Font compact(const GlyphTable& table);

  bool index(std::string_view form, bool whole);
  const uint8_t* bytes() const {
    return external_ ? external_ : reinterpret_cast<const uint8_t*>(owned_.data());
  }
  uint32_t code(uint32_t record) const;
  uint32_t width(uint32_t record) const;
  uint32_t pageFirst(uint32_t page) const;  // the first record of 256 code points (256: the count)
  uint32_t rowsAt(uint32_t block) const;    // offset of the rows of record block × rowsEvery

  std::string owned_;                  // the compact form, when the font holds it
  const uint8_t* external_ = nullptr;  // the compact form, when it lies elsewhere
  size_t size_ = 0;                    // its bytes; 0: no font
  size_t rows_ = 0;                    // where the rows begin
  size_t tables_ = 0;                  // where the tables begin
  size_t count_ = 0;
  size_t skipped_ = 0;
};

}  // namespace pc98
