#include "machine/screen/font.hpp"

namespace pc98 {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses one line into code point and bytes; false when it is no glyph.
bool parseLine(std::string_view line, uint32_t& code, uint8_t* bytes, size_t& byteCount) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 6) return false;
  code = 0;
  for (size_t i = 0; i < colon; ++i) {
    const int d = hexDigit(line[i]);
    if (d < 0) return false;
    code = code << 4 | uint32_t(d);
  }
  std::string_view digits = line.substr(colon + 1);
  while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' ')) digits.remove_suffix(1);
  if (digits.size() != 32 && digits.size() != 64) return false;
  byteCount = digits.size() / 2;
  for (size_t i = 0; i < byteCount; ++i) {
    const int high = hexDigit(digits[2 * i]);
    const int low = hexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = uint8_t(high << 4 | low);
  }
  return code < 0x10000;
}

}  // namespace

Font Font::fromHex(std::string_view text) {
  Font font;
  font.index_.assign(0x10000, 0);
  font.wide_.assign(0x10000, 0);
  font.bits_.reserve(text.size() / 2);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    uint32_t code = 0;
    uint8_t bytes[32];
    size_t byteCount = 0;
    if (!parseLine(line, code, bytes, byteCount)) {
      ++font.skipped_;
      continue;
    }
    if (!font.index_[code]) ++font.count_;
    font.index_[code] = uint32_t(font.bits_.size() + 1);
    font.wide_[code] = byteCount == 32;
    font.bits_.insert(font.bits_.end(), bytes, bytes + byteCount);
  }
  return font;
}

Glyph Font::glyph(char32_t c) const {
  if (c >= index_.size() || !index_[c]) return {};
  return {bits_.data() + index_[c] - 1, wide_[c] ? 16 : 8};
}

}  // namespace pc98
