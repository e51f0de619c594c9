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
  while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' '))
    digits.remove_suffix(1);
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

// The compact form: the glyph count and the skipped lines (4 bytes each,
// little-endian), then for every glyph in code order its code point (2
// bytes) and width (1), then their rows in the same order, then what
// glyph() looks in (4 bytes each, little-endian): for each 256 code points
// their first record, and the glyph count; and where the rows of every
// rowsEvery-th record begin.
constexpr size_t countsBytes = 8;
constexpr size_t recordBytes = 3;

namespace {

uint32_t u32At(const uint8_t* p) {
  return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24;
}

void put(std::string& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out += char(v >> (8 * i) & 0xFF);
}

}  // namespace

size_t Font::tablesBytes(size_t count) { return 4 * (257 + (count + rowsEvery - 1) / rowsEvery); }

Font Font::fromHex(std::string_view text) {
  GlyphTable table;
  table.bits.reserve(text.size() / 2);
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
      ++table.skipped;
      continue;
    }
    table.add(code, bytes, byteCount == 32 ? 16 : 8);
  }
  return compact(table);
}

Font Font::only(const std::vector<char32_t>& characters) const {
  GlyphTable table;
  for (char32_t c : characters) {
    const Glyph g = glyph(c);
    if (g.width && !table.index[c]) table.add(uint32_t(c), g.rows, g.width);
  }
  return compact(table);
}

void Font::GlyphTable::add(uint32_t code, const uint8_t* rows, int width) {
  if (!index[code]) ++count;
  index[code] = uint32_t(bits.size() + 1);
  wide[code] = width == 16;
  bits.insert(bits.end(), rows, rows + 2 * width);
}

Font Font::compact(const GlyphTable& table) {
  const std::vector<uint32_t>& index = table.index;
  const std::vector<uint8_t>& wide = table.wide;
  const size_t count = table.count;
  std::string out;
  put(out, uint32_t(count), 4);
  put(out, uint32_t(table.skipped), 4);
  std::vector<uint32_t> pageFirst(257, uint32_t(count)), rowsAt;
  uint32_t record = 0, offset = 0;
  for (uint32_t c = 0; c < index.size(); ++c) {
    if (!index[c]) continue;
    put(out, c, 2);
    put(out, wide[c] ? 16 : 8, 1);
    if (pageFirst[c >> 8] == count) {
      for (uint32_t page = c >> 8; page < 257 && pageFirst[page] == count; --page) {
        pageFirst[page] = record;
        if (page == 0) break;
      }
    }
    if (record % rowsEvery == 0) rowsAt.push_back(offset);
    offset += wide[c] ? 32 : 16;
    ++record;
  }
  for (uint32_t c = 0; c < index.size(); ++c) {
    if (!index[c]) continue;
    out.append(reinterpret_cast<const char*>(table.bits.data() + index[c] - 1), wide[c] ? 32 : 16);
  }
  for (uint32_t v : pageFirst) put(out, v, 4);
  for (uint32_t v : rowsAt) put(out, v, 4);
  Font font;
  font.owned_ = std::move(out);
  font.index(font.owned_, true);
  return font;
}

std::string Font::toBytes() const {
  return std::string(reinterpret_cast<const char*>(bytes()), size_);
}

bool Font::fromBytes(std::string_view bytes, Font& font) {
  Font f;
  f.owned_ = std::string(bytes);
  if (!f.index(f.owned_, true)) return false;
  font = std::move(f);
  return true;
}

bool Font::view(std::string_view bytes, Font& font) {
  Font f;
  f.external_ = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!f.index(bytes, false)) return false;
  font = std::move(f);
  return true;
}

uint32_t Font::code(uint32_t record) const {
  const uint8_t* r = bytes() + countsBytes + recordBytes * record;
  return uint32_t(r[0] | r[1] << 8);
}

uint32_t Font::width(uint32_t record) const {
  return bytes()[countsBytes + recordBytes * record + 2];
}

uint32_t Font::pageFirst(uint32_t page) const { return u32At(bytes() + tables_ + 4 * page); }

uint32_t Font::rowsAt(uint32_t block) const { return u32At(bytes() + tables_ + 4 * (257 + block)); }

// Checks the compact form: the parts' sizes and the tables' own order
// (glyph() keeps every look inside the rows); `whole` also every record
// (codes rising, widths 8 or 16), the rows (one glyph's each) and the
// tables (what the records give).
bool Font::index(std::string_view form, bool whole) {
  const auto* b = reinterpret_cast<const uint8_t*>(form.data());
  size_ = form.size();
  if (form.size() < countsBytes) return false;
  const size_t count = u32At(b);
  if (count > 0x10000 || form.size() < countsBytes + recordBytes * count + tablesBytes(count))
    return false;
  rows_ = countsBytes + recordBytes * count;
  tables_ = form.size() - tablesBytes(count);
  const size_t rowBytes = tables_ - rows_;
  count_ = count;
  skipped_ = u32At(b + 4);
  uint32_t previous = 0;
  for (uint32_t page = 0; page < 257; ++page) {
    const uint32_t first = pageFirst(page);
    if (first < previous || first > count) return false;
    previous = first;
  }
  if (pageFirst(256) != count) return false;
  previous = 0;
  for (uint32_t block = 0; block < (count + rowsEvery - 1) / rowsEvery; ++block) {
    const uint32_t at = rowsAt(block);
    if (at < previous || at > rowBytes) return false;
    previous = at;
  }
  if (!whole) return true;
  uint32_t next = 0;  // the least code the next record may have
  uint32_t page = 0;
  size_t offset = 0;
  const uint8_t* r = b + countsBytes;
  for (uint32_t i = 0; i < count; ++i, r += recordBytes) {
    const uint32_t c = uint32_t(r[0] | r[1] << 8), w = r[2];
    if (c < next || (w != 8 && w != 16)) return false;
    next = c + 1;
    while (page <= c >> 8) {
      if (pageFirst(page++) != i) return false;
    }
    if (i % rowsEvery == 0 && rowsAt(i / rowsEvery) != offset) return false;
    offset += w * 2;
  }
  while (page < 256) {
    if (pageFirst(page++) != count) return false;
  }
  return offset == rowBytes;
}

// A glyph of a form that was not checked whole may be damaged: every look
// stays inside its records and rows, and what is no glyph reads as none.
Glyph Font::glyph(char32_t c) const {
  if (c >= 0x10000 || size_ == 0) return {};
  // The page's records, searched by code.
  uint32_t low = pageFirst(c >> 8), high = pageFirst((c >> 8) + 1);
  const uint32_t end = high;
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (code(middle) < c) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low >= end || code(low) != c) return {};
  const uint32_t w = width(low);
  size_t offset = rowsAt(low / rowsEvery);
  for (uint32_t r = low - low % rowsEvery; r < low; ++r) offset += width(r) * 2;
  if ((w != 8 && w != 16) || offset + w * 2 > tables_ - rows_) return {};
  return {bytes() + rows_ + offset, int(w)};
}

}  // namespace pc98
