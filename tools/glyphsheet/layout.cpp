#include "tools/glyphsheet/layout.hpp"

#include "app/session.hpp"

namespace glyphsheet {
namespace {

void add(std::vector<SheetRect>& rects, std::string name, int x1, int y1, int x2, int y2,
         bool part = false) {
  rects.push_back({std::move(name), x1, y1, x2, y2, part});
}

// A picture the editor cuts by one of its own rectangles.
void add(std::vector<SheetRect>& rects, std::string name, const ScreenRect& r) {
  add(rects, std::move(name), r.x1, r.y1, r.x2, r.y2);
}

// The left edge of the glyph of key v: flats (even keys) from x 0, sharps
// (odd keys) from x 168, the empty key at 336.
int keyLeft(int v) {
  if (v == 0) return 336;
  return v % 2 ? 168 + 24 * ((v - 1) / 2) : 24 * ((v - 1) / 2);
}

std::vector<SheetRect> buildLayout() {
  std::vector<SheetRect> r;
  for (int k = 1; k <= 10; ++k)
    for (int v = 0; v <= 2; ++v)
      for (int f = 0; f <= 1; ++f) {
        const int y = 80 * v + 40 * f;
        add(r, "note." + std::to_string(k) + "." + std::to_string(f) + "." + std::to_string(v),
            24 * k, y, 24 * k + 23, y + 39);
      }
  for (int k = 11; k <= 20; ++k)
    add(r, "rest." + std::to_string(k), 24 * (k - 10), 240, 24 * (k - 10) + 23, 279);
  add(r, "tie.0", 264, 0, 287, 39);
  add(r, "tie.1", 264, 40, 287, 79);
  add(r, "tie.mark.0", 265, 30, 285, 39);
  add(r, "tie.mark.1", 265, 40, 285, 49);
  add(r, "bar.22", barLineGlyphRect);
  add(r, "bar.23", 569, 48, 574, 128);
  for (int v = 0; v <= 14; ++v)
    add(r, "key." + std::to_string(v), keyLeft(v), 280, keyLeft(v) + 23, 319);
  struct Modifier {
    const char* name;
    int x, y;
  };
  static constexpr Modifier modifiers[] = {
      {"mod.up", 416, 280},         {"mod.down", 416, 295},         {"mod.flat", 393, 295},
      {"mod.flat.up", 490, 280},    {"mod.flat.down", 490, 295},    {"mod.sharp", 393, 280},
      {"mod.sharp.up", 465, 280},   {"mod.sharp.down", 465, 295},   {"mod.natural", 368, 295},
      {"mod.natural.up", 441, 280}, {"mod.natural.down", 441, 295},
  };
  for (const Modifier& m : modifiers) add(r, m.name, m.x, m.y, m.x + 8, m.y + 13);
  for (int m = 0; m <= 2; ++m)
    add(r, "edit." + std::to_string(m), 556 + 20 * m, 242, 576 + 20 * m, 276);
  add(r, "palette.row", paletteRowSheetRect);
  add(r, "palette.down", 24, 335, 263, 364);
  add(r, "brace", 347, 48, 356, 140);
  add(r, "clefs", 480, 40, 503, 128);
  add(r, "header.spinner", 481, 185, 496, 200);
  add(r, "header.tempo", 300, 200, 315, 215);
  add(r, "header.buttons", 364, 185, 475, 200);
  add(r, "column.empty", columnBackgroundRect);
  add(r, "column.cursor", columnCursorRect);
  // The English face: the header buttons and the edit-tool icons lettered
  // in English, where the sheet had nothing.
  add(r, "header.buttons.en", headerButtonsSheetRects[LanguageEnglish]);
  for (int m = 0; m <= 2; ++m) {
    const ScreenRect& e = editToolIconSheetRects[LanguageEnglish];
    add(r, "edit." + std::to_string(m) + ".en", e.x1 + 20 * m, e.y1, e.x2 + 20 * m, e.y2);
  }

  // Parts. Palette cells and buttons are cut from the screen, 4 lines
  // below where they stand on the sheet.
  for (int k = 1; k <= 23; ++k)
    add(r, "palette.cell." + std::to_string(k), 24 * k, 365, 24 * k + 23, 394, true);
  for (int k = 1; k <= 10; ++k)
    add(r, "palette.down." + std::to_string(k), 24 * k, 335, 24 * k + 23, 364, true);
  add(r, "palette.tie.mark", 505, 376, 525, 385, true);
  add(r, "button.triplet", 577, 365, 590, 379, true);
  add(r, "button.natural", 577, 381, 590, 394, true);
  add(r, "button.sharp", 593, 365, 606, 379, true);
  add(r, "button.flat", 593, 381, 606, 394, true);
  add(r, "button.up", 609, 365, 622, 379, true);
  add(r, "button.down", 609, 381, 622, 394, true);
  add(r, "page.previous", 624, 365, 639, 379, true);
  add(r, "page.next", 624, 380, 639, 394, true);
  // The header buttons over the main loop's hit regions: play x 424..473,
  // load 474..505, save 506..538 (the picture ends at 535).
  add(r, "header.play", 364, 185, 413, 200, true);
  add(r, "header.load", 414, 185, 445, 200, true);
  add(r, "header.save", 446, 185, 475, 200, true);
  return r;
}

}  // namespace

const std::vector<SheetRect>& sheetLayout() {
  static const std::vector<SheetRect> layout = buildLayout();
  return layout;
}

const SheetRect* findSheetRect(const std::string& name) {
  for (const SheetRect& r : sheetLayout())
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace glyphsheet
