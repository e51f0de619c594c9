// The graphics planes, palettes and pages of the PC-9801: two pages of
// four bit planes, 640 x 400, 80 bytes a line, shown through the 8-colour
// digital or the 16-colour analog palette.
#pragma once

#include <cstdint>

constexpr int screenWidth = 640;
constexpr int screenHeight = 400;
constexpr int planeRowBytes = 80;

// Loaded whenever analog mode is selected: 0xRGB, four bits a level.
extern const uint16_t DefaultAnalogPalette[16];

void initGraphics(int16_t lines200, int16_t paletteMode, int16_t drawingPage, int16_t displayPage,
                  int16_t displayOn);
void setPaletteMode(int16_t mode);  // 0 digital, 1 analog
void setAnalogPaletteEntry(int16_t index, int16_t red, int16_t green, int16_t blue);
void setDigitalPalette(int16_t c0, int16_t c1, int16_t c2, int16_t c3, int16_t c4, int16_t c5,
                       int16_t c6, int16_t c7);
void selectDrawingPage(int16_t page);
void selectDisplayPage(int16_t page);
void setGraphicsDisplay(int16_t on);
void clearAllPlanes();  // the drawing page
