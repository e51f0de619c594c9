#include "machine/screen/font.hpp"

#include <cstring>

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

// Glyph count and skipped lines (4 bytes each, little-endian), then for
// every glyph in code order its code point (2 bytes) and width (1), then
// their rows in the same order.
std::string Font::toBytes() const {
  std::string out;
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xFF);
  };
  put(uint32_t(count_), 4);
  put(uint32_t(skipped_), 4);
  for (uint32_t c = 0; c < index_.size(); ++c) {
    if (!index_[c]) continue;
    put(c, 2);
    put(wide_[c] ? 16 : 8, 1);
  }
  for (uint32_t c = 0; c < index_.size(); ++c) {
    if (!index_[c]) continue;
    out.append(reinterpret_cast<const char*>(bits_.data() + index_[c] - 1), wide_[c] ? 32 : 16);
  }
  return out;
}

bool Font::fromBytes(std::string_view bytes, Font& font) {
  auto get = [&bytes](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return v;
  };
  if (bytes.size() < 8) return false;
  const size_t count = get(0, 4);
  if (count > 0x10000 || bytes.size() < 8 + 3 * count) return false;
  Font f;
  f.index_.assign(0x10000, 0);
  f.wide_.assign(0x10000, 0);
  f.skipped_ = get(4, 4);
  const size_t rows = 8 + 3 * count;  // where the glyphs' rows begin
  size_t offset = 0;
  uint32_t previous = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t code = get(8 + 3 * i, 2);
    const uint32_t width = get(8 + 3 * i + 2, 1);
    if ((i > 0 && code <= previous) || (width != 8 && width != 16)) return false;
    previous = code;
    f.index_[code] = uint32_t(offset + 1);
    f.wide_[code] = width == 16;
    offset += width * 2;
  }
  if (rows + offset != bytes.size()) return false;
  f.bits_.resize(offset);
  std::memcpy(f.bits_.data(), bytes.data() + rows, offset);
  f.count_ = count;
  font = std::move(f);
  return true;
}

Font Font::only(const std::vector<char32_t>& characters) const {
  Font f;
  f.index_.assign(0x10000, 0);
  f.wide_.assign(0x10000, 0);
  for (char32_t c : characters) {
    const Glyph g = glyph(c);
    if (!g.width || f.index_[c]) continue;
    f.index_[c] = uint32_t(f.bits_.size() + 1);
    f.wide_[c] = g.width == 16;
    f.bits_.insert(f.bits_.end(), g.rows, g.rows + 2 * g.width);
    ++f.count_;
  }
  return f;
}

Glyph Font::glyph(char32_t c) const {
  if (c >= index_.size() || !index_[c]) return {};
  return {bits_.data() + index_[c] - 1, wide_[c] ? 16 : 8};
}

}  // namespace pc98
