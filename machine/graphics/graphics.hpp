// The graphics of the PC-9801: two pages of four bit planes, the page
// registers, the 8-colour digital and the 16-colour analog palette, and the
// display on/off of the graphics display controller (µPD7220).
//
// Ports (the program writes them all; the palette ports also read back):
//   0x68  mode flip-flop 1    bit 0 the value, bits 1-3 which flip-flop
//                             (0x08: the 200-line setting of INT 18h)
//   0x6A  mode flip-flop 2    0x00 digital palette, 0x01 analog palette;
//                             other values select flip-flops the model lacks
//   0xA2  µPD7220 command     0x0D display on (BCTRL with DE), 0x0C blank,
//                             0x6B START (display on)
//   0xA4  display page        bit 0
//   0xA6  drawing page        bit 0
//   0xA8  digital: index 3 in bits 4-6, index 7 in bits 0-2 | analog: entry
//   0xAA  digital: indices 1 and 5                          | analog: green
//   0xAC  digital: indices 2 and 6                          | analog: red
//   0xAE  digital: indices 0 and 4                          | analog: blue
//
// A digital colour value has blue in bit 0, red in bit 1 and green in
// bit 2. A pixel's index takes bit 0 from the blue plane, bit 1 from red,
// bit 2 from green and bit 3 from the fourth plane; the digital palette
// looks at the three colour planes only.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "machine/interface.hpp"

namespace pc98 {

constexpr uint16_t PortModeFlipFlop1 = 0x68;
constexpr uint16_t PortModeFlipFlop2 = 0x6A;
constexpr uint16_t PortGdcCommand = 0xA2;
constexpr uint16_t PortDisplayPage = 0xA4;
constexpr uint16_t PortDrawingPage = 0xA6;
constexpr uint16_t PortPalette37 = 0xA8;  // analog: entry number
constexpr uint16_t PortPalette15 = 0xAA;  // analog: green
constexpr uint16_t PortPalette26 = 0xAC;  // analog: red
constexpr uint16_t PortPalette04 = 0xAE;  // analog: blue

// The ports above: the graphics' share of the bus.
constexpr bool isGraphicsPort(uint16_t port) {
  return port == PortModeFlipFlop1 || port == PortModeFlipFlop2 || port == PortGdcCommand ||
         port == PortDisplayPage || port == PortDrawingPage || port == PortPalette37 ||
         port == PortPalette15 || port == PortPalette26 || port == PortPalette04;
}

struct AnalogColour {
  uint8_t red = 0;    // level 0-15
  uint8_t green = 0;  // level 0-15
  uint8_t blue = 0;   // level 0-15
};

// The two pages of four planes, zero from the start: memory the system
// hands out cleared (calloc), so that a page the program never draws on is
// never touched.
class GraphicsPages {
 public:
  using Page = std::array<std::array<uint8_t, planeBytes>, 4>;
  GraphicsPages() : pages_(static_cast<Page*>(std::calloc(2, sizeof(Page)))) {
    if (!pages_) throw std::bad_alloc();
  }
  GraphicsPages(const GraphicsPages& other) : GraphicsPages() { *this = other; }
  GraphicsPages& operator=(const GraphicsPages& other) {
    if (this != &other) std::memcpy(pages_, other.pages_, 2 * sizeof(Page));
    return *this;
  }
  ~GraphicsPages() { std::free(pages_); }

  Page& operator[](size_t page) { return pages_[page]; }
  const Page& operator[](size_t page) const { return pages_[page]; }

 private:
  Page* pages_;
};

struct Graphics {
  using Plane = std::array<uint8_t, planeBytes>;
  GraphicsPages pages;  // [page][GraphicsPlane], 80 bytes a line

  int drawingPage = 0;        // 0 or 1 (port 0xA6)
  int displayPage = 0;        // 0 or 1 (port 0xA4)
  bool displayOn = false;     // the µPD7220 shows the planes; off as MS-DOS leaves it
  bool analogMode = false;    // port 0x6A: 16-colour analog palette
  int lines = 400;            // 400, or 200 after INT 18h asked for 640 x 200
  uint8_t modeFlipFlop1 = 0;  // last value written to port 0x68
  uint8_t digital[8] = {0, 1, 2, 3, 4, 5, 6, 7};  // colour value shown for index i
  AnalogColour analog[16] = {{0, 0, 0},  {0, 0, 15},  {15, 0, 0},  {15, 0, 15},
                             {0, 15, 0}, {0, 15, 15}, {15, 15, 0}, {15, 15, 15},
                             {7, 7, 7},  {0, 0, 10},  {10, 0, 0},  {10, 0, 10},
                             {0, 10, 0}, {0, 10, 10}, {10, 10, 0}, {10, 10, 10}};
  uint8_t analogEntry = 0;  // entry the level ports address (port 0xA8, 0-15)

  void write(uint16_t port, uint8_t value);
  uint8_t read(uint16_t port) const;
  // INT 18h function 42h: CH bits 6-7 choose 640 x 400 (0xC0) or a half of
  // 640 x 200 (0x80 lower, 0x40 upper).
  void setScreenMode(uint8_t ch);

  uint8_t* drawingPlane(int index) { return pages[size_t(drawingPage)][size_t(index & 3)].data(); }
  // The colour index (0-15) of a pixel of a page.
  int pixelIndex(int page, int x, int y) const;
  // 0xRRGGBB shown for a colour index through the current palette.
  uint32_t colour(int index) const;
};

}  // namespace pc98
