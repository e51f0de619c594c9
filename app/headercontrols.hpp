// The header controls: the tempo, channel and voice spinners of the header
// strip, the page bar at the right edge of the staff area and the two page
// buttons at the bottom right.
//
// Values step by one and stop at their limits; nothing wraps around. The
// main loop decides by the pointer which control a pass reaches.
#pragma once

#include <cstdint>

// Where the controls lie (the main loop's regions).
constexpr int16_t pageBarUpMarkTop = 48;  // 48..63: the up mark, page 0
constexpr int16_t pageBarTop = 64;        // 64..319: the bar, about 6.4 pixels a page
constexpr int16_t pageBarBottom = 319;
constexpr int16_t pageBarDownMarkBottom = 335;  // 320..335: the down mark, the last page
constexpr int16_t pageButtonsSplit = 384;       // previous page above, next page from here

// One step of one spinner: each argument +1, -1 or 0, exactly one of them
// non-zero. Called on every pass while the left button is down on the
// spinner; prints the value (also when it stood at its limit) and takes
// the auto-repeat pause.
void headerStep(int16_t tempoStep, int16_t channelStep, int16_t voiceStep);

// The page a click on the page bar at y chooses, or -1 for none.
int16_t pageBarPage(int16_t y);

// The page bar, on every pass with the pointer over it. With the left
// button down: the page chosen by y is drawn (also the page on view), the
// column cursor put back, and the release awaited. Without: the page
// number that a click at y would choose is shown in the header.
void pageBar(int16_t left, int16_t y, int16_t cursorColumn, int16_t cursorPageStep);

// A left click on a page button: one page back (y above 384) or on, drawn
// when it changed; the page number printed; the release awaited.
void pageButtons(int16_t y, int16_t cursorColumn, int16_t cursorPageStep);

// Turns to page 0..39 as a page button does (Home, End and a play that
// follows): drawn with the column cursor when it is not the page on view;
// the page number printed. The pointer is the caller's.
void turnToPage(int16_t page, int16_t cursorColumn, int16_t cursorPageStep);
// The last page that holds a step of the song (0 for an empty one).
int16_t lastUsedPage();

// "<%2d>" at row 1, column 77: a page counted from 1.
void printPageNumber(int16_t pageFromOne);
