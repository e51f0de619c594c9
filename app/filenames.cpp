/*
 * Compares, shortens and checks NUL-terminated Shift-JIS names in place, keeping no state between
 * calls. Each walk tests for a lead byte first, so a second byte such as 0x5C is not taken for a
 * separator. Only fileNameCut writes to the name.
 */
#include "app/filenames.hpp"

namespace {

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

bool fileNameEqual(const char* a, const char* b) {
  for (;;) {
    const uint8_t ca = uint8_t(*a), cb = uint8_t(*b);
    if (sjisLeadByte(ca)) {
      // The second byte is compared as it stands: it is no letter.
      if (ca != cb || a[1] != b[1]) return false;
      // Both names end in the same lone lead byte; a step of two would pass the NUL.
      if (a[1] == '\0') return true;
      a += 2, b += 2;
      continue;
    }
    // A shorter name fails here, its NUL against the other's byte, so one test for the end
    // suffices below.
    if (upperAscii(char(ca)) != upperAscii(char(cb))) return false;
    if (ca == 0) return true;
    ++a, ++b;
  }
}

void fileNameCut(char* name, int maxBytes) {
  int i = 0;
  while (name[i] != '\0') {
    const int width = sjisLeadByte(uint8_t(name[i])) ? 2 : 1;
    if (width == 2 && name[i + 1] == '\0') break;  // a lead byte alone at the end
    // With maxBytes 4, a one-byte character and two double-byte ones stop at i = 3, since 3 + 2 >
    // 4.
    if (i + width > maxBytes) break;
    i += width;
  }
  name[i] = '\0';
}

bool fileNameDosHolds(const char* name) {
  if (!fileNameInFolder(name)) return false;
  for (const char* p = name; *p != '\0';) {
    const uint8_t c = uint8_t(*p);
    if (sjisLeadByte(c)) {
      if (p[1] == '\0') return false;
      p += 2;
      continue;
    }
    // c is unsigned, so half-width katakana (0xA1-0xDF) do not count as control characters.
    if (c <= 0x20 || c == 0x7F) return false;
    for (const char* refused = "\"*+,./:;<=>?[\\]|"; *refused != '\0'; ++refused) {
      if (c == uint8_t(*refused)) return false;
    }
    ++p;
  }
  return true;
}

bool fileNameInFolder(const char* name) {
  const char* const dots[] = {".", ".."};
  for (const char* d : dots) {
    if (fileNameEqual(name, d)) return false;
  }
  for (const char* p = name; *p != '\0';) {
    if (sjisLeadByte(uint8_t(*p))) {
      // After a lone lead byte, one step lands on the NUL and ends the loop.
      p += p[1] != '\0' ? 2 : 1;
      continue;
    }
    if (*p == '/' || *p == '\\') return false;
    ++p;
  }
  return true;
}
