// Whether the screen as shown has changed since the last frame, without
// drawing it: a copy of everything the renderer (machine/screen) reads,
// compared at each frame. The idle editor draws nothing, so this is what
// keeps it from costing a frame's drawing every display refresh.
#pragma once

#include <array>
#include <cstdint>

#include "machine/graphics/graphics.hpp"
#include "machine/mouse/mouse.hpp"
#include "machine/textlayer/textlayer.hpp"

namespace pc98 {
class Machine;
}

namespace host {

class ScreenChanges {
 public:
  // True when what the machine shows now differs from what it showed at
  // the last call (always true the first time); keeps the new state.
  bool check(const pc98::Machine& machine);

 private:
  struct Shown {
    bool displayOn = false;
    int lines = 0;
    std::array<uint32_t, 16> palette{};             // 0xRRGGBB per colour index
    std::array<pc98::Graphics::Plane, 4> planes{};  // the display page
    std::array<uint32_t, pc98::TextLayer::rows * pc98::TextLayer::columns>
        cells{};  // code, attribute, part
    bool cursorShown = false;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool functionKeysShown = false;
    bool pointerShown = false;
    int pointerX = 0;
    int pointerY = 0;
    pc98::PointerShape shape;
  };
  bool first_ = true;
  Shown shown_;
};

}  // namespace host
