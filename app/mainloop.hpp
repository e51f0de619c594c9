// The editor's event loop: each pass reads the mouse once and the keyboard
// once. It returns when the run is to end.
#pragma once

#include <cstdint>

void mainLoop();

constexpr int16_t initialSymbol = 5;  // the quarter note, in palette cell 5

// The controls of the header strip, by the regions of the main loop.
enum HeaderControl {
  HeaderNone,
  HeaderTempo,
  HeaderChannel,
  HeaderVoice,
  HeaderPlay,
  HeaderLoad,
  HeaderSave,
  HeaderErase,
  HeaderQuit,
};

// What the loop keeps for the whole run; the file commands reset the
// palette selection and keep the cursor. State of new ways in (keys the
// loop reads, input of other devices) belongs here too.
struct MainLoopState {
  int16_t cursorColumn = 0;    // column 0..23 of the column cursor in its staff row
  int16_t cursorPageStep = 0;  // its place 0..47 in the page: 24 x staff row + column
  int16_t paletteMode = 0;     // active item: 0 palette-row cell, 1 key-signature cell, 2 edit tool
  int16_t currentSymbol = initialSymbol;    // symbol kind a left click on the staff enters
  int16_t lastPaletteCell = initialSymbol;  // palette-row cell last chosen
  // A spinner repeats on every pass while the left button stays down on
  // it; the passes of one press are one change of the song.
  HeaderControl heldSpinner = HeaderNone;     // the spinner the last pass stepped
  HeaderControl steppedSpinner = HeaderNone;  // the spinner this pass stepped
  bool keysOfOperation = false;               // keys came while an operation ran: none acts yet
  bool messageShown = false;  // a message waits on the prompt row for the next click or key
  // The column cursor moved by a MIDI keyboard stays where it went until
  // the pointer leaves the page step it was over then.
  int16_t pointerPageStep = -1;  // page step under the pointer this pass; -1 off the columns
  int16_t keyedAwayFrom = -1;    // page step the pointer was over when keys moved the cursor
};
extern MainLoopState loopState;
void mainLoopReset();

// Moves the column cursor to step s (0..1919), turning to its page when it
// lies on another; the pointer over the staff leaves it there until moved.
void moveColumnCursorTo(int16_t s);
