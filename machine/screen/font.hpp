// The glyphs the text layer is drawn with, read from a GNU Unifont .hex
// text (unifont_jp.hex: the Japanese forms): one glyph a line, "XXXX:"
// then 32 hex digits (8 x 16 pixels, two digits a row) or 64 (16 x 16,
// four digits a row), the most significant bit leftmost.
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
  // for bytes that are not such a form (damaged, cut short).
  std::string toBytes() const;
  static bool fromBytes(std::string_view bytes, Font& font);

  // The glyphs of these characters alone (those the font has): a smaller
  // font that draws them as this one does.
  Font only(const std::vector<char32_t>& characters) const;

  Glyph glyph(char32_t c) const;
  size_t glyphCount() const { return count_; }
  size_t skippedLines() const { return skipped_; }

 private:
  std::vector<uint32_t> index_;  // per code point: offset into bits_ + 1, 0 = none
  std::vector<uint8_t> wide_;    // per code point: 1 for a 16 x 16 glyph
  std::vector<uint8_t> bits_;
  size_t count_ = 0;
  size_t skipped_ = 0;
};

}  // namespace pc98
