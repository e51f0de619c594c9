/*
 * Models the graphics ports as plain state: write() and read() work on the registers and palettes,
 * while pixelIndex() and colour() turn plane bits into an index and that index into 0xRRGGBB.
 * analogMode decides what the four palette ports mean and which palette colour() uses. Each
 * palette keeps its contents while the other is in use.
 */
#include "machine/graphics/graphics.hpp"

namespace pc98 {

namespace {

// µPD7220 commands that switch the display.
constexpr uint8_t gdcBlank = 0x0C;    // BCTRL, display enable bit clear
constexpr uint8_t gdcDisplay = 0x0D;  // BCTRL, display enable bit set
constexpr uint8_t gdcStart = 0x6B;

// The digital palette ports each hold two entries: (high nibble, low nibble).
struct DigitalPair {
  uint16_t port;
  int high;
  int low;
};
constexpr DigitalPair DigitalPairs[4] = {
    {PortPalette37, 3, 7}, {PortPalette15, 1, 5}, {PortPalette26, 2, 6}, {PortPalette04, 0, 4}};

uint32_t digitalColour(uint8_t value) {
  const uint32_t blue = (value & 1) ? 0xFF : 0;
  const uint32_t red = (value & 2) ? 0xFF : 0;
  const uint32_t green = (value & 4) ? 0xFF : 0;
  return red << 16 | green << 8 | blue;
}

}  // namespace

void Graphics::write(uint16_t port, uint8_t value) {
  switch (port) {
    case PortModeFlipFlop1:
      modeFlipFlop1 = value;
      return;
    case PortModeFlipFlop2:
      // Other values change nothing, so the current palette mode stays.
      if (value == 0x00) analogMode = false;
      if (value == 0x01) analogMode = true;
      return;
    case PortGdcCommand:
      if (value == gdcDisplay || value == gdcStart) displayOn = true;
      if (value == gdcBlank) displayOn = false;
      return;
    case PortDisplayPage:
      displayPage = value & 1;
      return;
    case PortDrawingPage:
      drawingPage = value & 1;
      return;
  }
  if (analogMode) {
    // The entry must be chosen through PortPalette37 first; level writes do not advance it, so
    // green, red and blue can follow in any order.
    AnalogColour& c = analog[analogEntry];
    switch (port) {
      case PortPalette37:
        analogEntry = value & 0x0F;
        break;
      case PortPalette15:
        c.green = value & 0x0F;
        break;
      case PortPalette26:
        c.red = value & 0x0F;
        break;
      case PortPalette04:
        c.blue = value & 0x0F;
        break;
    }
    return;
  }
  for (const DigitalPair& p : DigitalPairs) {
    if (p.port != port) continue;
    // Writing 0x52 to PortPalette37 sets index 3 to 5 and index 7 to 2. Bits 3 and 7 are dropped
    // and read back as 0.
    digital[p.high] = (value >> 4) & 7;
    digital[p.low] = value & 7;
  }
}

uint8_t Graphics::read(uint16_t port) const {
  if (analogMode) {
    const AnalogColour& c = analog[analogEntry];
    switch (port) {
      case PortPalette37:
        return analogEntry;
      case PortPalette15:
        return c.green;
      case PortPalette26:
        return c.red;
      case PortPalette04:
        return c.blue;
    }
    return 0xFF;
  }
  for (const DigitalPair& p : DigitalPairs) {
    if (p.port == port) return uint8_t(digital[p.high] << 4 | digital[p.low]);
  }
  return 0xFF;  // the page and command registers cannot be read back
}

// Both bits must be set for 400 lines; 0x80, 0x40 and 0x00 all give 200.
void Graphics::setScreenMode(uint8_t ch) { lines = (ch & 0xC0) == 0xC0 ? 400 : 200; }

int Graphics::pixelIndex(int page, int x, int y) const {
  const size_t offset = size_t(y * 80 + x / 8);
  // The leftmost pixel is the byte's highest bit: x = 10, y = 1 is bit 5 of byte 81. Coordinates
  // are not checked, so x must stay within 0-639 and y within the plane.
  const int bit = 7 - x % 8;
  const auto& p = pages[size_t(page & 1)];
  return ((p[PlaneBlue][offset] >> bit) & 1) | ((p[PlaneRed][offset] >> bit) & 1) << 1 |
         ((p[PlaneGreen][offset] >> bit) & 1) << 2 | ((p[PlaneFourth][offset] >> bit) & 1) << 3;
}

uint32_t Graphics::colour(int index) const {
  if (!analogMode) return digitalColour(digital[index & 7]);
  const AnalogColour& c = analog[index & 15];
  // 17 spreads levels 0-15 over 0-255 exactly: 7 gives 119 and 15 gives 255.
  return uint32_t(c.red * 17) << 16 | uint32_t(c.green * 17) << 8 | uint32_t(c.blue * 17);
}

}  // namespace pc98
