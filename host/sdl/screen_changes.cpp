/*
 * Compares what the renderer would read with a copy kept from earlier calls and answers whether
 * the picture can have changed. Each value is compared and stored in one step, so a call both
 * finds the difference and sets the base for the next. State that does not show, such as the
 * planes behind a display that is off, is neither compared nor copied until it shows again.
 */
#include "host/sdl/screen_changes.hpp"

#include <algorithm>
#include <cstring>

#include "machine/machine.hpp"

namespace host {

namespace {

// Callers join the results with |= rather than ||, which would skip later calls after the first
// difference and leave their values stale.
template <typename T>
bool update(T& kept, const T& now) {
  if (kept == now) return false;
  kept = now;
  return true;
}

bool sameShape(const pc98::PointerShape& a, const pc98::PointerShape& b) {
  return std::equal(std::begin(a.rows), std::end(a.rows), std::begin(b.rows)) && a.hotX == b.hotX &&
         a.hotY == b.hotY;
}

}  // namespace

bool ScreenChanges::check(const pc98::Machine& machine) {
  const pc98::Graphics& g = machine.graphics();
  const pc98::TextLayer& t = machine.textLayer();
  const pc98::MouseDriver& m = machine.mouse();
  bool changed = first_;
  first_ = false;

  changed |= update(shown_.displayOn, g.displayOn);
  // While the display is off the planes do not show: drawing the screen
  // behind it changes nothing a person sees.
  if (g.displayOn) {
    std::array<uint32_t, 16> palette;
    for (int i = 0; i < 16; ++i) palette[size_t(i)] = g.colour(i);
    changed |= update(shown_.lines, g.lines);
    changed |= update(shown_.palette, palette);
    const auto& page = g.pages[size_t(g.displayPage)];
    for (size_t p = 0; p < page.size(); ++p) {
      if (std::memcmp(shown_.planes[p].data(), page[p].data(), page[p].size()) != 0) {
        shown_.planes[p] = page[p];
        changed = true;
      }
    }
  }

  for (int row = 0; row < pc98::TextLayer::rows; ++row) {
    for (int column = 0; column < pc98::TextLayer::columns; ++column) {
      const pc98::TextCell& c = t.cells[row][column];
      // One word per cell lets a single compare cover all three: the code from bit 16 up, the
      // attribute from bit 8, the part lowest.
      const uint32_t packed = uint32_t(c.code) << 16 | uint32_t(c.attribute) << 8 | c.part;
      changed |= update(shown_.cells[size_t(row * pc98::TextLayer::columns + column)], packed);
    }
  }
  changed |= update(shown_.cursorShown, t.cursorShown);
  if (t.cursorShown) {
    changed |= update(shown_.cursorRow, t.row);
    changed |= update(shown_.cursorColumn, t.column);
  }
  changed |= update(shown_.functionKeysShown, t.functionKeysShown);

  changed |= update(shown_.pointerShown, m.pointerShown());
  if (m.pointerShown()) {
    changed |= update(shown_.pointerX, m.x);
    changed |= update(shown_.pointerY, m.y);
    if (!sameShape(shown_.shape, m.shape)) {
      shown_.shape = m.shape;
      changed = true;
    }
  }
  return changed;
}

}  // namespace host
