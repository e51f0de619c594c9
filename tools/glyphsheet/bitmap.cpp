/*
 * Converts the one-byte-a-pixel picture into the sheet file's packed bits and back; for a
 * sheet-sized picture the two functions undo each other.
 */
#include "tools/glyphsheet/bitmap.hpp"

#include "tools/glyphsheet/layout.hpp"

namespace glyphsheet {

std::vector<uint8_t> packSheet(const Bitmap& sheet) {
  std::vector<uint8_t> bytes(sheetBytes, 0);
  for (int y = 0; y < sheetHeight; ++y)
    for (int x = 0; x < sheetWidth; ++x)
      if (sheet.get(x, y)) bytes[size_t(y) * sheetLineBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
  return bytes;
}

Bitmap unpackSheet(const std::vector<uint8_t>& bytes) {
  Bitmap sheet(sheetWidth, sheetHeight);
  for (int y = 0; y < sheetHeight; ++y)
    for (int x = 0; x < sheetWidth; ++x) {
      // Pixel x = 10 is bit 0x20 (0x80 >> 2) of the line's second byte.
      const size_t i = size_t(y) * sheetLineBytes + x / 8;
      if (i < bytes.size() && (bytes[i] & (0x80 >> (x % 8)))) sheet.set(x, y);
    }
  return sheet;
}

}  // namespace glyphsheet
