// The screen as a person sees it, for every host: the display page through
// the palette, the text layer over it, the text cursor and the mouse
// pointer.
//
// - Graphics: nothing (black) while the display is off. In 200-line mode
//   each of the first 200 lines is shown twice.
// - Text: glyph pixels in the cell's colour over the graphics; a reverse
//   cell is filled in its colour with the glyph cut out, so the graphics
//   show through the glyph. Full-width characters whose glyph is 8 pixels
//   wide are centred in their 16, or doubled in width for arrows, lines,
//   shapes and symbols (so that box lines join and shapes keep their PC-98
//   size). 0x5C shows as the yen sign and 0x7E as the overline, as the
//   PC-98's own character set has them.
// - The function-key line, while shown, covers row 25 with ten reverse
//   fields.
// - The text cursor, while shown, inverts the top bit of each colour
//   channel of its cell: steady (no blinking, so frames are repeatable) and
//   visible on any colour.
// - The pointer, while shown: the shape's pixels in white, each surrounded
//   by black, visible on every background.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/graphics/graphics.hpp"
#include "machine/mouse/mouse.hpp"
#include "machine/screen/font.hpp"
#include "machine/textlayer/textlayer.hpp"

namespace pc98 {

struct Frame {
  static constexpr int width = 640;
  static constexpr int height = 400;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(width * height);  // 0xRRGGBB, rows top first

  uint32_t at(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

// The same screen as palette indices, one byte a pixel, for a host that
// writes it with a palette (a screenshot): a quarter of a Frame's memory.
struct IndexedFrame {
  static constexpr int width = Frame::width;
  static constexpr int height = Frame::height;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(width * height);  // rows top first
  std::vector<uint32_t> colours;  // 0xRRGGBB of each index used, in no particular order

  uint32_t at(int x, int y) const { return colours[pixels[size_t(y * width + x)]]; }
};

struct ScreenSources {
  const Graphics& graphics;
  const TextLayer& text;
  const MouseDriver& mouse;
};

void renderScreen(const ScreenSources& screen, const Font& font, Frame& frame, bool pointer);
void renderScreen(const ScreenSources& screen, const Font& font, IndexedFrame& frame, bool pointer);

// Every character a text cell can show, once each: all a font needs to
// hold to draw the text layer (Font::only).
std::vector<char32_t> shownCharacters();

}  // namespace pc98
