/*
 * Encodes code points as UTF-8 and turns UTF-8 into code points, escaped text or UTF-16LE. The
 * functions that read text all step through it with nextUtf8, whose index moves only on success,
 * so each caller decides what a broken byte becomes. No state is kept between calls.
 */
#include "machine/utf8.hpp"

namespace pc98 {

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

std::string utf8Of(char32_t c) {
  std::string s;
  appendUtf8(s, c);
  return s;
}

size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Needs i < s.size(), since s[i] is read before any check.
int64_t nextUtf8(std::string_view s, size_t& i) {
  const uint8_t lead = uint8_t(s[i]);
  const size_t n = utf8Length(lead);
  if ((n == 1 && lead >= 0x80) || i + n > s.size()) return -1;  // no lead byte, or cut off
  // The mask drops the length bits: for E2 94 82, n is 3, 0xE2 & 0x0F gives 2, and the two
  // trailing bytes make it 0x2502.
  uint32_t c = n == 1 ? lead : lead & (0x7Fu >> n);
  for (size_t k = 1; k < n; ++k) {
    const uint8_t b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    c = c << 6 | (b & 0x3F);
  }
  i += n;
  return c;
}

std::string utf8Printable(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t from = i;
    const int64_t c = nextUtf8(s, i);
    // Giving up just one byte lets a good character right after it still be found.
    if (c < 0) i = from + 1;
    if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
      out.append(s.substr(from, i - from));
      continue;
    }
    for (size_t k = from; k < i; ++k) {
      static const char hex[] = "0123456789ABCDEF";
      const uint8_t b = uint8_t(s[k]);
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

char32_t onlyUtf8Character(std::string_view s) {
  if (s.empty()) return 0;
  size_t i = 0;
  const int64_t c = nextUtf8(s, i);
  // A lone U+0000 also gives 0, the same as no match.
  return c >= 0 && i == s.size() ? char32_t(c) : 0;
}

void appendUtf16le(std::vector<uint8_t>& out, std::string_view utf8) {
  auto unit = [&](uint32_t u) {
    out.push_back(uint8_t(u));
    out.push_back(uint8_t(u >> 8));
  };
  for (size_t i = 0; i < utf8.size();) {
    int64_t c = nextUtf8(utf8, i);
    if (c < 0) c = uint8_t(utf8[i++]);
    if (c >= 0x10000) {
      // U+1F600 becomes 0xF600 here, then the units D83D and DE00.
      c -= 0x10000;
      unit(uint32_t(0xD800 + (c >> 10)));
      unit(uint32_t(0xDC00 + (c & 0x3FF)));
    } else {
      unit(uint32_t(c));
    }
  }
  unit(0);
}

}  // namespace pc98
