// The text layer of the PC-98: 80 x 25 cells over the graphics, each
// holding a Shift-JIS character and its attribute, with the cursor and the
// function-key line.
//
// A full-width character takes two cells, its left and right half. Lead
// bytes 0x85 and 0x86 are the PC-98's half-width graphic characters: one
// cell (0x86 0xA8 is the vertical line of the page bar).
//
// While the function-key line shows, it covers row 25 and the console
// works in rows 1-24.
#pragma once

#include <cstdint>
#include <string>

#include "machine/utf8.hpp"

namespace pc98 {

// Attribute bits of a cell. The colour is 0-7 as the console numbers it:
// bit 0 red, bit 1 green, bit 2 blue.
constexpr uint8_t textColourMask = 0x07;
constexpr uint8_t textReverse = 0x08;  // the cell filled, the glyph cut out
constexpr uint8_t textSecret = 0x10;   // not shown
constexpr uint8_t textUnderline = 0x20;
constexpr uint8_t textWhite = 7;

enum TextCellPart : uint8_t {
  TextCellSingle = 0,  // a one-cell character
  TextCellLeft,        // the left half of a full-width character
  TextCellRight,       // its right half (code repeated)
};

struct TextCell {
  uint16_t code = ' ';  // one byte, or lead << 8 | trail
  uint8_t attribute = textWhite;
  uint8_t part = TextCellSingle;  // TextCellPart
};

// Cells a Shift-JIS character takes: 2 for double-byte characters but
// those of lead bytes 0x85 and 0x86.
int textCharacterWidth(uint16_t code);
// The Unicode character of a cell's code (0x86A8: U+2502), 0 when there
// is none.
char32_t textCharacter(uint16_t code);

struct TextLayer {
  static constexpr int columns = 80;
  static constexpr int rows = 25;

  TextCell cells[rows][columns];
  int row = 0;                    // cursor, 0-24
  int column = 0;                 // cursor, 0-79
  bool wrapPending = false;       // the last column was written: the next character wraps
  uint8_t attribute = textWhite;  // for the characters that follow and for erasing
  bool cursorShown = true;
  bool functionKeysShown = true;

  int bottomRow() const { return functionKeysShown ? rows - 2 : rows - 1; }

  // Writes one character at the cursor and moves the cursor past it.
  void put(uint16_t code, int width);
  void lineFeed();                                // next row, same column; scrolls at the bottom
  void moveTo(int newRow, int newColumn);         // clamped to the screen
  void erase(int rowIndex, int first, int last);  // columns first..last
  void eraseDisplay(int fromRow, int fromColumn, int toRow, int toColumn);
  void scrollUp();
  void showFunctionKeys(bool shown);

  // The 25 rows as UTF-8 lines without trailing blanks, each ending in '\n'.
  std::string rowsUtf8() const;

 private:
  void splitAround(int rowIndex, int first, int last);
};

}  // namespace pc98
