#include "app/mainloop.hpp"

#include "app/filecommands.hpp"
#include "app/headercontrols.hpp"
#include "app/history.hpp"
#include "app/midientry.hpp"
#include "app/songcopy.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "display/raster.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "playback/audition.hpp"
#include "playback/playcommand.hpp"
#include "playback/playing.hpp"
#include "score/entry.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

MainLoopState loopState;

void mainLoopReset() { loopState = {}; }

namespace {

// The screen's regions by y. The rows 16 and 368 between them belong to
// none: a click there does nothing.
constexpr int16_t headerBottom = 15;
constexpr int16_t staffTop = 17, staffBottom = 367;
constexpr int16_t bottomTop = 369;
// The bottom area's two rows of buttons: the upper one ends at 383.
constexpr int16_t bottomUpperRowEnd = 383;
// The spinners count up in their upper half.
constexpr int16_t spinnerUpperHalfEnd = 7;

// The staff area by x.
constexpr int16_t editToolRight = 20;
constexpr int16_t staffColumnsLeft = 49, staffColumnsRight = 623;
constexpr int16_t pageBarLeft = 624;

constexpr int messageRow = 13;  // the prompt row

// A pass either goes on to the next or ends the loop.
enum PassResult { PassGoOn, PassEndLoop };

// Where the pointer stands over the staff, by the staff's geometry:
// columns of 24 pixels from x = 48, staff rows of 176 from y = 16, and
// pitch positions of 4 pixels, position 0 at y = 46 .. 49 in the upper
// row and at 222 .. 225 in the lower one. Divisions truncate toward zero;
// a point above or below the 29 positions of its row comes out outside
// 0..28.
struct StaffPoint {
  int16_t column = 0;    // 0..23
  int16_t row = 0;       // 0, 1
  int16_t pitch = 0;     // 0..28 on the staff
  int16_t pageStep = 0;  // 24 x row + column
};

StaffPoint staffPointAt(int16_t x, int16_t y) {
  StaffPoint p;
  p.column = int16_t((x - firstColumnX) / columnWidth);
  p.row = int16_t((y - firstRowTop) / columnHeight);
  p.pitch = int16_t((y - 18) % columnHeight / 4 - 7);
  p.pageStep = int16_t(columnsPerRow * p.row + p.column);
  return p;
}

int16_t pageStart() { return int16_t(stepsPerPage * editorState.page); }

// --- header strip --------------------------------------------------------

struct HeaderRegion {
  int16_t left, right;  // x, inclusive
  HeaderControl control;
};
// x 384..415 and the gaps between these do nothing.
constexpr HeaderRegion HeaderRegions[] = {
    {0, 15, HeaderTempo},    {64, 79, HeaderChannel}, {128, 143, HeaderVoice},
    {424, 473, HeaderPlay},  {474, 505, HeaderLoad},  {506, 538, HeaderSave},
    {552, 567, HeaderErase}, {584, 599, HeaderQuit},
};

HeaderControl headerControlAt(int16_t x) {
  for (const HeaderRegion& r : HeaderRegions) {
    if (x >= r.left && x <= r.right) return r.control;
  }
  return HeaderNone;
}

void stepSpinner(HeaderControl control, int16_t tempo, int16_t channel, int16_t voice) {
  historyHeaderStep(tempo, channel, voice, loopState.heldSpinner == control);
  loopState.steppedSpinner = control;
}

PassResult headerLeftButton(const MouseState& m) {
  mouseHide();
  const int16_t step = m.y <= spinnerUpperHalfEnd ? 1 : -1;
  switch (headerControlAt(m.x)) {
    case HeaderTempo:
      stepSpinner(HeaderTempo, step, 0, 0);
      break;
    case HeaderChannel:
      stepSpinner(HeaderChannel, 0, step, 0);
      break;
    case HeaderVoice:
      stepSpinner(HeaderVoice, 0, 0, step);
      break;
    case HeaderPlay:
      editorState.playStartStep = 0;
      playSong();
      waitLeftButton(0);
      break;
    case HeaderLoad:
      loadCommand();
      break;
    case HeaderSave:
      saveCommand();
      break;
    case HeaderErase:
      eraseCommand();
      break;
    case HeaderQuit:
      // Confirmed: the run ends with the pointer hidden.
      if (quitCommand()) return PassEndLoop;
      break;
    case HeaderNone:
      break;
  }
  mouseShow();
  return PassGoOn;
}

// The right button plays from the step last right-clicked on the staff.
// The play command's messages wait for a click of either button: the
// right button is let up first, or it would take each message away at
// once.
void headerRightButton(const MouseState& m) {
  if (headerControlAt(m.x) == HeaderPlay) {
    waitRightButton(0);
    playSong();
    waitLeftButton(0);
  }
  mouseShow();
}

PassResult headerStrip(const MouseState& m) {
  if (m.left) return headerLeftButton(m);
  if (m.right) headerRightButton(m);
  return PassGoOn;
}

// --- staff area ----------------------------------------------------------

void putColumnCursor(int16_t column, int16_t row) {
  putImage(columnLeft(column), rowTop(row), resources.columnCursorImage, PutXor);
}

// The column cursor to another column: put a second time it takes itself
// away from the one it stood on.
void cursorToColumn(const StaffPoint& p) {
  if (p.column != loopState.cursorColumn || p.pageStep != loopState.cursorPageStep) {
    mouseHide();
    putColumnCursor(loopState.cursorColumn, int16_t(loopState.cursorPageStep / columnsPerRow));
    putColumnCursor(p.column, p.row);
    mouseShow();
  }
  loopState.cursorColumn = p.column;
  loopState.cursorPageStep = p.pageStep;
}

// The column cursor follows the pointer from column to column, but for
// where a MIDI keyboard put it, until the pointer moves on.
void followWithCursor(const StaffPoint& p) {
  loopState.pointerPageStep = p.pageStep;
  if (p.pageStep == loopState.keyedAwayFrom) return;  // the pointer has not moved since
  loopState.keyedAwayFrom = -1;
  cursorToColumn(p);
}

// A play that follows: the page of the step being played turned to, and
// the column cursor on the step. After the play the cursor stays there
// until the pointer comes over the staff again.
void showPlayedStep(int16_t step) {
  const int16_t page = int16_t(step / stepsPerPage);
  if (page != editorState.page) {
    mouseHide();
    turnToPage(page, loopState.cursorColumn, loopState.cursorPageStep);
    mouseShow();
  }
  StaffPoint p;
  p.pageStep = int16_t(step % stepsPerPage);
  p.column = int16_t(p.pageStep % columnsPerRow);
  p.row = int16_t(p.pageStep / columnsPerRow);
  cursorToColumn(p);
}

void staffColumns(const MouseState& m) {
  const StaffPoint p = staffPointAt(m.x, m.y);
  // A click acts where the pointer is: the cursor goes there first.
  if (m.left || m.right) loopState.keyedAwayFrom = -1;
  followWithCursor(p);
  if (p.pitch >= 0 && p.pitch < pitchPositions) {
    const int16_t step = int16_t(pageStart() + p.pageStep);
    if (m.left) {
      mouseHide();
      historyEnterSymbol(p.pageStep, p.pitch, loopState.currentSymbol, step);
      mouseShow();
      waitLeftButton(0);
    } else if (m.right) {
      editorState.playStartStep = step;
      auditionStep(step);
    }
  }
  printPageNumber(int16_t(editorState.page + 1));
}

void staffArea(const MouseState& m) {
  if (m.x <= editToolRight) {
    if (m.left) {
      choosePaletteItem(PaletteAreaEditTool, m.x, m.y, loopState.paletteMode,
                        loopState.currentSymbol, loopState.lastPaletteCell);
    }
  } else if (m.x >= staffColumnsLeft && m.x <= staffColumnsRight) {
    staffColumns(m);
  } else if (m.x >= pageBarLeft) {
    pageBar(m.left, m.y, loopState.cursorColumn, loopState.cursorPageStep);
  }
}

// --- bottom area ---------------------------------------------------------

// The six modifier buttons in three columns of 16 pixels, each split into
// an upper and a lower button; the pixels 592 and 619 between and after
// them belong to none.
struct ModifierRegion {
  int16_t left, right;
  int16_t upper[3];  // (triplet, accidental, octave shift) of the upper button
  int16_t lower[3];  // and of the lower one
};
constexpr ModifierRegion ModifierRegions[] = {
    {576, 591, {1, 0, 0}, {0, 3, 0}},  // triplet, natural
    {593, 605, {0, 2, 0}, {0, 1, 0}},  // sharp, flat
    {606, 618, {0, 0, 1}, {0, 0, 2}},  // octave up, octave down
};
constexpr int16_t keySignatureCellRight = 23;
constexpr int16_t paletteRowRight = 575;
constexpr int16_t pageButtonsLeft = 620;

void bottomArea(const MouseState& m) {
  if (!m.left) return;
  if (m.x <= keySignatureCellRight) {
    choosePaletteItem(PaletteAreaKeySignature, m.x, m.y, loopState.paletteMode,
                      loopState.currentSymbol, loopState.lastPaletteCell);
    return;
  }
  if (m.x <= paletteRowRight) {
    choosePaletteItem(PaletteAreaRow, m.x, m.y, loopState.paletteMode, loopState.currentSymbol,
                      loopState.lastPaletteCell);
    return;
  }
  if (m.x >= pageButtonsLeft) {
    pageButtons(m.y, loopState.cursorColumn, loopState.cursorPageStep);
    return;
  }
  for (const ModifierRegion& r : ModifierRegions) {
    if (m.x < r.left || m.x > r.right) continue;
    const int16_t* b = m.y <= bottomUpperRowEnd ? r.upper : r.lower;
    toggleModifier(b[0], b[1], b[2]);
    return;
  }
}

PassResult dispatchMouse(const MouseState& m) {
  loopState.pointerPageStep = -1;
  if (m.y <= headerBottom) return headerStrip(m);
  if (m.y >= staffTop && m.y <= staffBottom) {
    staffArea(m);
  } else if (m.y >= bottomTop) {
    bottomArea(m);
  }
  if (loopState.pointerPageStep < 0) loopState.keyedAwayFrom = -1;
  return PassGoOn;
}

// --- keys ----------------------------------------------------------------

// Space and Shift+Space play as the left and the right button on Play do.
void playFromStartKey() {
  mouseHide();
  editorState.playStartStep = 0;
  playSong();
  waitLeftButton(0);
  mouseShow();
}

void playFromChosenStepKey() {
  mouseHide();
  playSong();
  waitLeftButton(0);
  mouseShow();
}

void nextPageKey() {
  pageButtons(pageButtonsSplit, loopState.cursorColumn, loopState.cursorPageStep);
}

void previousPageKey() {
  pageButtons(pageButtonsSplit - 1, loopState.cursorColumn, loopState.cursorPageStep);
}

void turnToPageKey(int16_t page) {
  mouseHide();
  turnToPage(page, loopState.cursorColumn, loopState.cursorPageStep);
  mouseShow();
}
void firstPageKey() { turnToPageKey(0); }
void lastPageKey() { turnToPageKey(lastUsedPage()); }

void saveKey() {
  mouseHide();
  loopState.messageShown = saveOverSongFile();
  mouseShow();
}

void loadKey() {
  mouseHide();
  loadCommand();
  mouseShow();
}

void newSongKey() {
  mouseHide();
  eraseCommand();
  mouseShow();
}

void undoKey() { historyUndo(); }
void redoKey() { historyRedo(); }

// The keys of the main loop besides ESC. One that asks, lists or plays is
// an operation: keys typed meanwhile act on nothing afterwards.
struct KeyCommand {
  int16_t key;
  void (*run)();
  bool operation;
};
constexpr KeyCommand KeyCommands[] = {
    {keySpace, playFromStartKey, true},
    {keyShiftSpace, playFromChosenStepKey, true},
    {keyNextPage, nextPageKey, false},
    {keyPreviousPage, previousPageKey, false},
    {keyFirstPage, firstPageKey, false},
    {keyLastPage, lastPageKey, false},
    {keySave, saveKey, true},
    {keyLoad, loadKey, true},
    {keyNewSong, newSongKey, true},
    {keyUndo, undoKey, false},
    {keyRedo, redoKey, false},
};

// Keys typed while an operation ran (a prompt, a playback, a held button)
// wait in the keyboard's queue until the loop reads them; they act on
// nothing, however many there are, until the queue was seen empty
// (keysOfOperation).
void mainLoopKey(int16_t key) {
  if (key == 0) {
    loopState.keysOfOperation = false;
    return;
  }
  if (loopState.keysOfOperation) return;
  for (const KeyCommand& k : KeyCommands) {
    if (k.key != key) continue;
    k.run();
    if (k.operation) loopState.keysOfOperation = true;
    return;
  }
}

// A message that waits for nothing (the song saved) stays on the prompt
// row until the next click or key.
void eraseMessage() {
  consoleEraseRow(messageRow);
  loopState.messageShown = false;
}

}  // namespace

void moveColumnCursorTo(int16_t s) {
  const int16_t page = int16_t(s / stepsPerPage), pageStep = int16_t(s % stepsPerPage);
  mouseHide();
  if (page != editorState.page) {
    editorState.page = page;
    editorState.pageChanged = 1;
    drawPage();
    editorState.pageChanged = 0;
    printPageNumber(int16_t(page + 1));
  } else {
    putColumnCursor(loopState.cursorColumn, int16_t(loopState.cursorPageStep / columnsPerRow));
  }
  loopState.cursorColumn = int16_t(pageStep % columnsPerRow);
  loopState.cursorPageStep = pageStep;
  putColumnCursor(loopState.cursorColumn, int16_t(pageStep / columnsPerRow));
  mouseShow();
  loopState.keyedAwayFrom = loopState.pointerPageStep;
}

// The passes follow each other without a pause; the machine's polls are
// where an idle editor waits. Each pass begins by leaving a copy of the
// song with the machine when it changed.
void mainLoop() {
  loopState.heldSpinner = HeaderNone;
  loopState.keysOfOperation = false;
  playing.showStep = programOptions.followPlay ? showPlayedStep : nullptr;
  midiEntryStart();
  for (;;) {
    keepSongCopy();
    const MouseState m = mouseRead();
    if (!m.left) mouseServices.repeatCount = 0;
    if (loopState.messageShown && (m.left || m.right)) eraseMessage();
    loopState.steppedSpinner = HeaderNone;
    const PassResult result = dispatchMouse(m);
    loopState.heldSpinner = loopState.steppedSpinner;
    if (result == PassEndLoop) break;
    midiEntryPass(m.left || m.right);
    if (m.left || m.right) loopState.keysOfOperation = true;
    // Only an ESC on its own ends the run; a key's ESC sequence reads as 0
    // and every other key but those of KeyCommands is ignored.
    const int16_t key = consoleReadKey();
    if (key == keyEscape) break;
    if (loopState.messageShown && key != 0) eraseMessage();
    mainLoopKey(key);
  }
  keepSongCopy();
  playing.showStep = nullptr;
}
