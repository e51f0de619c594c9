// The conversions of machine/sjis.hpp over the generated code page table.
#include <algorithm>

#include "machine/sjis.hpp"
#include "machine/sjis_table.hpp"

namespace pc98 {

namespace {

// What the table gives `from`, or 0 when it lacks it.
uint32_t look(const CodePagePair* table, size_t count, uint32_t from) {
  // The binary search finds the first entry whose from is not below the wanted value, so the table
  // must be sorted by from in ascending order.
  const CodePagePair* end = table + count;
  const CodePagePair* p =
      std::lower_bound(table, end, from, [](const CodePagePair& a, uint32_t v) { return a.from < v; });
  // The search can stop at end or on a larger key, so both are ruled out before to is read.
  return p != end && p->from == from ? p->to : 0;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The next character of UTF-8 text, or -1 for a broken sequence.
int64_t nextUtf8(std::string_view s, size_t& i) {
  const auto b = [&](size_t k) { return uint8_t(s[k]); };
  const uint8_t lead = b(i);
  size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  // A sequence cut off by the end of the text fails here, before a byte past it is read; i stays
  // where it was.
  if (n == 0 || i + n > s.size()) return -1;
  // The mask removes the length bits: 0x7F >> n leaves 0x1F, 0x0F or 0x07 for two, three or four
  // bytes. E6 96 B0 starts as 6, becomes 0x196 and ends as 0x65B0.
  uint32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return -1;
    c = c << 6 | (b(i + k) & 0x3F);
  }
  i += n;
  return c;
}

}  // namespace

std::optional<std::string> sjisToUtf8(std::string_view sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size();) {
    const uint8_t lead = uint8_t(sjis[i]);
    uint32_t code = lead;
    if (isSjisLeadByte(lead)) {
      if (i + 1 >= sjis.size()) return std::nullopt;
      code = uint32_t(lead) << 8 | uint8_t(sjis[i + 1]);
      i += 2;
    } else {
      i += 1;
    }
    const uint32_t c = look(sjisToUnicodeTable, sjisToUnicodeCount, code);
    // look answers 0 for a code it lacks too, so a zero result counts as a character only for code
    // 0 itself.
    if (c == 0 && code != 0) return std::nullopt;
    appendUtf8(out, c);
  }
  return out;
}

std::optional<std::string> utf8ToSjis(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const int64_t c = nextUtf8(utf8, i);
    if (c < 0) return std::nullopt;
    const uint32_t code = look(unicodeToSjisTable, unicodeToSjisCount, uint32_t(c));
    if (code == 0 && c != 0) return std::nullopt;
    // A code above 0xFF is a double-byte character and goes out lead byte first.
    if (code > 0xFF) out += char(code >> 8);
    out += char(code & 0xFF);
  }
  return out;
}

char32_t sjisCharToUnicode(unsigned char lead, unsigned char trail) {
  // trail counts only after a lead byte; otherwise lead alone is the code.
  const uint32_t code = isSjisLeadByte(lead) ? uint32_t(lead) << 8 | trail : lead;
  return look(sjisToUnicodeTable, sjisToUnicodeCount, code);
}

}  // namespace pc98
