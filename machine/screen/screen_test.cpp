#include "machine/screen/screen.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "machine/textlayer/console.hpp"

namespace {

using pc98::Frame;

// Glyphs easy to find again: 'A' fills the left half of its cell, 音 the
// left half of its 16 pixels, the narrow △ and α only their first column.
const char* const FixtureFont =
    "0041:F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0\n"
    "97F3:FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00FF00\n"
    "25B3:00000000008080808000000000000000\n"
    "03B1:80808080808080808080808080808080\n"
    "2502:08080808080808080808080808080808\n"
    "00A5:01010101010101010101010101010101\n"
    "not a glyph\n";

constexpr uint32_t red = 0xFF0000, green = 0x00FF00, white = 0xFFFFFF, black = 0x000000;

struct ScreenFixture : ::testing::Test {
  pc98::Font font = pc98::Font::fromHex(FixtureFont);
  pc98::Graphics graphics;
  pc98::TextLayer text;
  pc98::Console console{text};
  pc98::MouseDriver mouse;
  Frame frame;

  void SetUp() override {
    text.cursorShown = false;
    text.functionKeysShown = false;
  }
  void print(const std::string& bytes) {
    console.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Fills page `page` with colour index `index`.
  void fill(int page, int index) {
    for (int p = 0; p < 4; ++p) graphics.pages[page][p].fill((index >> p) & 1 ? 0xFF : 0x00);
  }
  void render(bool pointer = true) {
    pc98::renderScreen({graphics, text, mouse}, font, frame, pointer);
  }
};

TEST_F(ScreenFixture, FontReadsTheHexLines) {
  EXPECT_EQ(font.glyphCount(), 6u);
  EXPECT_EQ(font.skippedLines(), 1u);
  EXPECT_EQ(font.glyph(0x97F3).width, 16);
  EXPECT_EQ(font.glyph(U'A').width, 8);
  EXPECT_EQ(font.glyph(U'B').width, 0);
  EXPECT_EQ(font.glyph(0x12345).width, 0);
}

TEST_F(ScreenFixture, GraphicsThroughThePaletteAndNothingWhileOff) {
  fill(0, 4);
  fill(1, 2);
  graphics.displayOn = false;
  render();
  EXPECT_EQ(frame.at(0, 0), black);
  EXPECT_EQ(frame.at(639, 399), black);

  graphics.displayOn = true;
  render();
  EXPECT_EQ(frame.at(320, 200), green);  // digital: index 4 is green
  graphics.digital[4] = 7;
  render();
  EXPECT_EQ(frame.at(320, 200), white);

  graphics.analogMode = true;
  graphics.analog[4] = {13, 12, 10};
  render();
  EXPECT_EQ(frame.at(0, 399), 0xDDCCAAu);  // levels 0-15 times 17

  graphics.displayPage = 1;  // the page shown, whatever the drawing page is
  graphics.analog[2] = {15, 0, 0};
  render();
  EXPECT_EQ(frame.at(5, 5), red);
}

TEST_F(ScreenFixture, OnePixelLandsWhereThePlanesPutIt) {
  graphics.displayOn = true;
  graphics.pages[0][pc98::PlaneRed][3 * 80 + 1] = 0x20;  // pixel (10, 3)
  render();
  EXPECT_EQ(frame.at(10, 3), red);
  EXPECT_EQ(frame.at(9, 3), black);
  EXPECT_EQ(frame.at(11, 3), black);
  EXPECT_EQ(frame.at(10, 2), black);
}

TEST_F(ScreenFixture, TextOverTheGraphicsAndReverseCells) {
  graphics.displayOn = true;
  fill(0, 4);  // green
  print("\x1b[2;3H\x1b[31mA\x1b[3;3H\x1b[47mA\x1b[4;3H\x1b[8mA");
  render();
  // Row 2, column 3: x 16..23, y 16..31; the glyph's left half in red.
  EXPECT_EQ(frame.at(16, 16), red);
  EXPECT_EQ(frame.at(19, 31), red);
  EXPECT_EQ(frame.at(20, 16), green);
  // Reverse: the cell filled in white, the glyph cut out to the graphics.
  EXPECT_EQ(frame.at(16, 32), green);
  EXPECT_EQ(frame.at(20, 40), white);
  EXPECT_EQ(frame.at(23, 47), white);
  EXPECT_EQ(frame.at(24, 40), green);
  // Secret: nothing shown.
  EXPECT_EQ(frame.at(16, 48), green);
}

TEST_F(ScreenFixture, WideAndNarrowGlyphsInTheirCells) {
  print("\x1b[1;1H\x89\xb9\x81\xa2\x83\xbf\x86\xa8\\");  // 音 △ α, the page-bar line, yen
  render();
  // 音: 16 wide, its left 8 pixels set.
  EXPECT_EQ(frame.at(7, 0), white);
  EXPECT_EQ(frame.at(8, 0), black);
  // △: a narrow shape (rows 5-8) doubled over its full-width cell, about
  // the same middle: rows 3-10, columns 0-1.
  EXPECT_EQ(frame.at(16, 2), black);
  EXPECT_EQ(frame.at(16, 3), white);
  EXPECT_EQ(frame.at(17, 10), white);
  EXPECT_EQ(frame.at(16, 11), black);
  EXPECT_EQ(frame.at(18, 5), black);
  // α: a narrow letter centred.
  EXPECT_EQ(frame.at(32, 5), black);
  EXPECT_EQ(frame.at(36, 5), white);
  // The page-bar line: one column, in the middle of it.
  EXPECT_EQ(frame.at(48 + 4, 0), white);
  EXPECT_EQ(frame.at(48 + 4, 15), white);
  EXPECT_EQ(frame.at(48 + 3, 8), black);
  // 0x5C is the yen sign on the PC-98.
  EXPECT_EQ(frame.at(56 + 7, 3), white);
}

TEST_F(ScreenFixture, CursorIsASteadyBlockVisibleOnAnyColour) {
  print("\x1b[5;10H");
  render();
  EXPECT_EQ(frame.at(72, 64), black);
  text.cursorShown = true;
  render();
  EXPECT_EQ(frame.at(72, 64), 0x808080u);
  EXPECT_EQ(frame.at(79, 79), 0x808080u);
  EXPECT_EQ(frame.at(80, 64), black);
  graphics.displayOn = true;
  fill(0, 4);
  render();
  EXPECT_EQ(frame.at(72, 64), 0x807F80u);
}

TEST_F(ScreenFixture, PointerIsWhiteWithABlackRimAtItsHotSpot) {
  graphics.displayOn = true;
  graphics.digital[0] = 7;  // a white background: the rim shows
  mouse.showCounter = 0;
  mouse.shape = {};
  mouse.shape.rows[1] = 0x4000;  // one pixel, at (1, 1) of the shape
  mouse.shape.hotX = 1;
  mouse.shape.hotY = 1;
  mouse.moveTo(100, 50);
  render();
  EXPECT_EQ(frame.at(100, 50), white);
  for (auto [dx, dy] : {std::pair{-1, -1}, {1, 0}, {0, 1}, {1, 1}}) {
    EXPECT_EQ(frame.at(100 + dx, 50 + dy), black) << dx << "," << dy;
  }
  EXPECT_EQ(frame.at(102, 50), white);  // background again
  graphics.digital[0] = 0;              // on black, the pointer itself shows
  render();
  EXPECT_EQ(frame.at(100, 50), white);
  render(false);
  EXPECT_EQ(frame.at(100, 50), black);
  mouse.showCounter = -1;
  render();
  EXPECT_EQ(frame.at(100, 50), black);
  // At the screen's corner the pointer is cut off, not wrapped round.
  mouse.showCounter = 0;
  mouse.moveTo(639, 399);
  render();
  EXPECT_EQ(frame.at(639, 399), white);
  EXPECT_EQ(frame.at(0, 0), black);
}

TEST_F(ScreenFixture, FunctionKeyLineCoversRow25) {
  print("\x1b[>1h\x1b[25;22HA");
  render();
  EXPECT_EQ(frame.at(168, 384), white);  // the text of row 25 while the line is off
  print("\x1b[>1l");
  render();
  EXPECT_EQ(frame.at(168, 384), black);  // a gap between the fields
  EXPECT_EQ(frame.at(8, 399), white);    // the first field, reversed
}

}  // namespace

// The screenshot's palette frame shows, pixel for pixel, what the RGB
// frame shows: the graphics through either palette, text, reverse cells,
// the function keys, the cursor's inversion, the pointer, the display off.
TEST_F(ScreenFixture, IndexedFrameShowsWhatTheRgbFrameShows) {
  struct Case {
    const char* what;
    std::function<void(ScreenFixture&)> set;
  };
  const Case cases[] = {
      {"display off", [](ScreenFixture& f) { f.graphics.displayOn = false; }},
      {"graphics, digital palette",
       [](ScreenFixture& f) {
         for (int i = 0; i < 4; ++i) f.graphics.pages[0][size_t(i)][size_t(i * 999)] = 0xA5;
       }},
      {"analog palette, two entries alike",
       [](ScreenFixture& f) {
         f.graphics.analogMode = true;
         f.graphics.analog[3] = f.graphics.analog[9];
         f.fill(0, 3);
         f.graphics.pages[0][3][4000] = 0xFF;
       }},
      {"200 lines",
       [](ScreenFixture& f) {
         f.graphics.lines = 200;
         f.fill(0, 6);
       }},
      {"text, reverse and secret",
       [](ScreenFixture& f) {
         f.print("\x1b[2;3H\x1b[31mA\x1b[3;3H\x1b[47mA\x1b[4;3H\x1b[8mA\x89\xb9");
       }},
      {"function keys", [](ScreenFixture& f) { f.text.functionKeysShown = true; }},
      {"cursor on graphics and text",
       [](ScreenFixture& f) {
         f.fill(0, 5);
         f.print("\x1b[7;7HA\x1b[7;7H");
         f.text.cursorShown = true;
       }},
      {"pointer",
       [](ScreenFixture& f) {
         f.mouse.showCounter = 0;
         f.mouse.moveTo(637, 2);
       }},
  };
  for (const Case& c : cases) {
    graphics = {};
    graphics.displayOn = true;
    text = {};
    text.cursorShown = text.functionKeysShown = false;
    mouse = {};
    c.set(*this);
    render();
    pc98::IndexedFrame indexed;
    pc98::renderScreen({graphics, text, mouse}, font, indexed, true);
    size_t different = 0;
    for (int y = 0; y < Frame::height; ++y) {
      for (int x = 0; x < Frame::width; ++x) different += indexed.at(x, y) != frame.at(x, y);
    }
    EXPECT_EQ(different, 0u) << c.what;
    EXPECT_LE(indexed.colours.size(), 256u) << c.what;
  }
}

// A compact form used where it lies (a mapped cache) that is damaged
// anywhere never makes a glyph reach outside it: what is no glyph shows as
// none. (The whole check refuses such forms; the view checks only what
// keeps its looks inside.)
TEST_F(ScreenFixture, AFontViewOfADamagedFormStaysInsideIt) {
  const std::string whole = font.toBytes();
  size_t viewed = 0;
  for (size_t at = 0; at < whole.size(); ++at) {
    for (uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
      // Exactly the form's size, so that a look past its end is caught.
      std::vector<char> bytes(whole.begin(), whole.end());
      bytes[at] = char(value);
      pc98::Font damaged;
      if (!pc98::Font::view(std::string_view(bytes.data(), bytes.size()), damaged)) continue;
      ++viewed;
      const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
      for (char32_t c = 0; c < 0x10000; ++c) {
        const pc98::Glyph g = damaged.glyph(c);
        if (!g.width) continue;
        ASSERT_TRUE(g.width == 8 || g.width == 16) << at;
        ASSERT_GE(g.rows, begin) << at;
        ASSERT_LE(g.rows + g.width * 2, begin + bytes.size()) << at;
      }
    }
  }
  EXPECT_GT(viewed, 0u);
  pc98::Font copy;
  EXPECT_TRUE(pc98::Font::fromBytes(whole, copy));
  std::string cut = whole.substr(0, whole.size() - 1);
  EXPECT_FALSE(pc98::Font::fromBytes(cut, copy));
  EXPECT_FALSE(pc98::Font::view(cut, copy));
}
