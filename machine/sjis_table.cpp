// The conversions of machine/sjis.hpp over the generated code page table.
#include <algorithm>

#include "machine/sjis.hpp"
#include "machine/sjis_table.hpp"
#include "machine/utf8.hpp"

namespace pc98 {

namespace {

// What the table gives `from`, or 0 when it lacks it.
uint32_t look(const CodePagePair* table, size_t count, uint32_t from) {
  const CodePagePair* end = table + count;
  // The binary search needs the table in ascending order of from; a code between two entries lands
  // on the next one, hence the equality test.
  const CodePagePair* p = std::lower_bound(
      table, end, from, [](const CodePagePair& a, uint32_t v) { return a.from < v; });
  return p != end && p->from == from ? p->to : 0;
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
    // 0 means "not in the table" except for code 0 itself, so a NUL byte passes through.
    if (c == 0 && code != 0) return std::nullopt;
    appendUtf8(out, c);
  }
  return out;
}

std::optional<std::string> utf8ToSjis(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // nextUtf8 has to advance i, as the loop has no step of its own; a negative result ends the
    // whole conversion.
    const int64_t c = nextUtf8(utf8, i);
    if (c < 0) return std::nullopt;
    const uint32_t code = look(unicodeToSjisTable, unicodeToSjisCount, uint32_t(c));
    if (code == 0 && c != 0) return std::nullopt;
    // Codes above 0xFF go out lead byte first: 0x9056 becomes 0x90, 0x56.
    if (code > 0xFF) out += char(code >> 8);
    out += char(code & 0xFF);
  }
  return out;
}

char32_t sjisCharToUnicode(unsigned char lead, unsigned char trail) {
  // A trail byte given with a single-byte character is ignored.
  const uint32_t code = isSjisLeadByte(lead) ? uint32_t(lead) << 8 | trail : lead;
  return look(sjisToUnicodeTable, sjisToUnicodeCount, code);
}

}  // namespace pc98
