/*
 * Keeps a grid of character cells up to date and reads it back as UTF-8. Text enters through put,
 * which wraps and scrolls by way of lineFeed. Both put and erase call splitAround before they
 * change cells, so that no half of a full-width character is left alone. Cursor moves and
 * scrolling take their lower limit from bottomRow.
 */
#include "machine/textlayer/textlayer.hpp"

#include <algorithm>

#include "machine/sjis.hpp"

namespace pc98 {

namespace {
constexpr uint16_t pageBarLine = 0x86A8;
constexpr char32_t boxVertical = 0x2502;
constexpr char32_t replacementCharacter = 0xFFFD;
}  // namespace

int textCharacterWidth(uint16_t code) {
  if (code < 0x100) return 1;
  const int lead = code >> 8;
  return lead == 0x85 || lead == 0x86 ? 1 : 2;
}

char32_t textCharacter(uint16_t code) {
  if (code == pageBarLine) return boxVertical;
  if (code >= 0x100) return sjisCharToUnicode(uint8_t(code >> 8), uint8_t(code));
  const bool character = code < 0x80 || (code >= 0xA1 && code <= 0xDF);  // ASCII, katakana
  return character ? sjisCharToUnicode(uint8_t(code)) : 0;
}

// Before cells first..last of a row are overwritten or erased, a full-width
// character that reaches into them from outside loses its other half too.
void TextLayer::splitAround(int rowIndex, int first, int last) {
  TextCell* line = cells[rowIndex];
  const TextCell blank{' ', attribute, TextCellSingle};
  if (first > 0 && line[first].part == TextCellRight) line[first - 1] = blank;
  if (last < columns - 1 && line[last].part == TextCellLeft) line[last + 1] = blank;
}

void TextLayer::put(uint16_t code, int width) {
  // The wrap is held back until another character comes, so filling the last cell of the bottom
  // row does not scroll by itself.
  if (wrapPending) {
    wrapPending = false;
    column = 0;
    lineFeed();
  }
  if (width == 2 && column == columns - 1) {  // no room on this row for both halves
    column = 0;
    lineFeed();
  }
  // This must come before the cells change, as it reads their old parts: a single written at
  // column 5 over a pair in 4-5 blanks column 4.
  splitAround(row, column, column + width - 1);
  TextCell* cell = &cells[row][column];
  if (width == 2) {
    cell[0] = {code, attribute, TextCellLeft};
    cell[1] = {code, attribute, TextCellRight};
  } else {
    cell[0] = {code, attribute, TextCellSingle};
  }
  column += width;
  if (column >= columns) {
    // A pair written at column 78 would leave the cursor at 80; it stays on 79 instead.
    column = columns - 1;
    wrapPending = true;
  }
}

void TextLayer::lineFeed() {
  if (row >= bottomRow()) {
    scrollUp();
    row = bottomRow();
  } else {
    ++row;
  }
}

void TextLayer::moveTo(int newRow, int newColumn) {
  row = std::clamp(newRow, 0, bottomRow());
  column = std::clamp(newColumn, 0, columns - 1);
  wrapPending = false;
}

void TextLayer::erase(int rowIndex, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, columns - 1);
  // Clamping can leave nothing to erase; rowIndex is not clamped and must be a valid row.
  if (first > last) return;
  splitAround(rowIndex, first, last);
  std::fill(cells[rowIndex] + first, cells[rowIndex] + last + 1,
            TextCell{' ', attribute, TextCellSingle});
}

void TextLayer::eraseDisplay(int fromRow, int fromColumn, int toRow, int toColumn) {
  for (int r = fromRow; r <= toRow; ++r) {
    erase(r, r == fromRow ? fromColumn : 0, r == toRow ? toColumn : columns - 1);
  }
}

void TextLayer::scrollUp() {
  const int bottom = bottomRow();
  // Going from the top down, each row is copied before it is overwritten.
  for (int r = 0; r < bottom; ++r) std::copy_n(cells[r + 1], columns, cells[r]);
  std::fill_n(cells[bottom], columns, TextCell{' ', attribute, TextCellSingle});
}

void TextLayer::showFunctionKeys(bool shown) {
  functionKeysShown = shown;
  if (row > bottomRow()) row = bottomRow();
}

std::string TextLayer::rowsUtf8() const {
  std::string out;
  for (const auto& line : cells) {
    std::string text;
    for (const TextCell& c : line) {
      // The left half already gave this character, and the code is repeated here.
      if (c.part == TextCellRight) continue;
      const char32_t u = textCharacter(c.code);
      appendUtf8(text, u ? u : replacementCharacter);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out += text;
    out += '\n';
  }
  return out;
}

}  // namespace pc98
