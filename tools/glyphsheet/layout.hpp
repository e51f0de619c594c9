// Where every picture of the glyph sheet stands: the rectangles the editor
// cuts from the sheet, by name. The picture sources name these rectangles,
// the contact sheet outlines them, and the tests check the pictures against
// them.
#pragma once

#include <string>
#include <vector>

namespace glyphsheet {

constexpr int sheetWidth = 640;
constexpr int sheetHeight = 400;
constexpr int sheetLineBytes = sheetWidth / 8;
constexpr int sheetBytes = sheetLineBytes * sheetHeight;  // 32,000

struct SheetRect {
  std::string name;                    // "note.5.0.0", "key.13", "palette.row", ...
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive corners on the sheet
  bool part = false;                   // a part of a larger rectangle, never cut on its own
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Every rectangle, the cut ones first in the order the editor knows them,
// then the parts (palette cells, buttons, header buttons).
const std::vector<SheetRect>& sheetLayout();
const SheetRect* findSheetRect(const std::string& name);

// Geometry the editor applies when it puts the pictures on the screen,
// used to place the pictures in the sheet and to preview them.
constexpr int noteHeadRowUp = 30;   // stem-up form: head centre below the rectangle's top
constexpr int noteHeadRowDown = 5;  // stem-down form
constexpr int paletteScreenDy = 4;  // the palette row is put 4 lines below where it is cut

}  // namespace glyphsheet
