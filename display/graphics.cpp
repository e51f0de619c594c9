#include "display/graphics.hpp"

#include <cstring>
#include <initializer_list>

#include "base/hardware.hpp"
#include "base/ports.hpp"
#include "display/raster.hpp"

// Ports of the graphics hardware.
//   0x68  mode register (write 0x08 after the 200-line mode is set)
//   0x6A  palette mode: 0 digital 8 colours, 1 analog 16 colours
//   0xA2  graphics display controller (uPD7220) command port
//   0xA4  display page (0, 1)
//   0xA6  drawing page (0, 1): the page the planes in memory belong to
//   0xA8  digital: colour values of indices 3 and 7; analog: entry index
//   0xAA  digital: indices 1 and 5;                 analog: green level
//   0xAC  digital: indices 2 and 6;                 analog: red level
//   0xAE  digital: indices 0 and 4;                 analog: blue level
// A digital palette byte holds the colour of the lower index in its high
// nibble and that of the index four above in its low nibble.

constexpr uint8_t gdcDisplayBlank = 0x0C;    // + 1: start the display
constexpr uint8_t crtBiosSetMode = 0x42;     // INT 18h AH
constexpr uint8_t mode400Lines = 0xC0;       // CH: 640 x 400, colour
constexpr uint8_t mode200LinesLower = 0x80;  // CH: 640 x 200, lower half, colour
constexpr uint8_t modeRegister200Lines = 0x08;

const uint16_t DefaultAnalogPalette[16] = {
    0x000, 0x00F, 0xF00, 0xF0F, 0x0F0, 0x0FF, 0xFF0, 0xFFF,
    0x777, 0x00A, 0xA00, 0xA0A, 0x0A0, 0x0AA, 0xAA0, 0xAAA,
};

void initGraphics(int16_t lines200, int16_t paletteMode, int16_t drawingPage, int16_t displayPage,
                  int16_t displayOn) {
  pc98::Registers r;
  r.ax = uint16_t(crtBiosSetMode << 8);
  r.cx = uint16_t((lines200 ? mode200LinesLower : mode400Lines) << 8);
  machine->int18h(r);
  if (lines200) outp(PortModeRegister, modeRegister200Lines);
  setPaletteMode(paletteMode);
  selectDrawingPage(drawingPage);
  selectDisplayPage(displayPage);
  setGraphicsDisplay(displayOn);
}

void setPaletteMode(int16_t mode) {
  outp(PortPaletteMode, uint8_t(mode));
  if (mode != 1) return;
  // The analog entries are reloaded on every switch to analog mode, so any
  // change made before it is undone.
  for (int16_t i = 0; i < 16; ++i) {
    const uint16_t rgb = DefaultAnalogPalette[i];
    setAnalogPaletteEntry(i, (rgb >> 8) & 15, (rgb >> 4) & 15, rgb & 15);
  }
}

void setAnalogPaletteEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
  outp(PortPalette37, uint8_t(index));
  outp(PortPalette26, uint8_t(red));
  outp(PortPalette15, uint8_t(green));
  outp(PortPalette04, uint8_t(blue));
}

void setDigitalPalette(int16_t c0, int16_t c1, int16_t c2, int16_t c3, int16_t c4, int16_t c5,
                       int16_t c6, int16_t c7) {
  outp(PortPalette04, uint8_t(c0 * 16 + c4));
  outp(PortPalette15, uint8_t(c1 * 16 + c5));
  outp(PortPalette26, uint8_t(c2 * 16 + c6));
  outp(PortPalette37, uint8_t(c3 * 16 + c7));
}

void selectDrawingPage(int16_t page) { outp(PortDrawingPage, uint8_t(page)); }

void selectDisplayPage(int16_t page) { outp(PortDisplayPage, uint8_t(page)); }

void setGraphicsDisplay(int16_t on) { outp(PortGdcCommand, uint8_t(gdcDisplayBlank + on)); }

void clearAllPlanes() {
  if (!drawingOn()) return;
  // Nothing sees the planes between two calls of the program, so the order
  // of the stores does not show: each plane at once.
  for (int plane : {pc98::PlaneFourth, pc98::PlaneBlue, pc98::PlaneRed, pc98::PlaneGreen})
    std::memset(machine->plane(plane), 0, pc98::planeBytes);
}
