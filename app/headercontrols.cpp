/*
 * Changes the song header's values and the page on view in answer to the mouse and to page-turning
 * callers. Spinner steps alter songHeader and print the new value at once. Page turns set
 * editorState.page, raise pageChanged while the page is drawn, then lower it. The mouse-driven
 * page handlers hide the pointer before drawing and wait for the button's release last, so one
 * press turns one page.
 */
#include "app/headercontrols.hpp"

#include "base/resources.hpp"
#include "base/texts.hpp"
#include "display/raster.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

namespace {

constexpr int16_t lastPage = pageCount - 1;

// One value of a spinner moved by step, kept inside lowest..highest.
void stepWithin(int16_t& value, int16_t step, int16_t lowest, int16_t highest) {
  // Only the sign of step counts, and 0 leaves the value alone, so headerStep can pass both the
  // channel and the voice step.
  if (step < 0 && value > lowest) --value;
  if (step > 0 && value < highest) ++value;
}

void printTempo() {
  consoleMoveTo(1, 5);
  consolePrint("%3d", songHeader.tempo);
}

void printChannelAndVoice() {
  consoleMoveTo(1, 11);
  consolePrint(programText(TextChannelVoice), songHeader.channel + 1, songHeader.voice + 1);
}

// The page on view drawn again from the Score, with the column cursor at
// its place in the page: the cursor keeps its column and staff row.
void drawChosenPage(int16_t cursorColumn, int16_t cursorPageStep) {
  drawPage();
  // The cursor is XORed in, so it needs a freshly drawn page: a second XOR at the same place would
  // erase it.
  putImage(columnLeft(cursorColumn), rowTop(int16_t(cursorPageStep / columnsPerRow)),
           resources.columnCursorImage, PutXor);
}

}  // namespace

void printPageNumber(int16_t pageFromOne) {
  consoleMoveTo(1, 77);
  consolePrint("<%2d>", pageFromOne);
}

void headerStep(int16_t tempoStep, int16_t channelStep, int16_t voiceStep) {
  mouseShow();
  if (tempoStep) {
    stepWithin(songHeader.tempo, tempoStep, tempoMinimum, tempoMaximum);
    printTempo();
  } else {
    stepWithin(songHeader.channel, channelStep, 0, channelMaximum);
    stepWithin(songHeader.voice, voiceStep, 0, voiceMaximum);
    printChannelAndVoice();
  }
  repeatDelay();
}

int16_t pageBarPage(int16_t y) {
  if (y >= pageBarUpMarkTop && y < pageBarTop) return 0;
  if (y >= pageBarTop && y <= pageBarBottom) {
    // With 40 pages over 256 pixels, y = 70 gives 240 / 256 = 0, y = 71 gives 280 / 256 = 1, and y
    // = 319 gives 10200 / 256 = 39, the last page.
    return int16_t((y - pageBarTop) * pageCount / (pageBarBottom + 1 - pageBarTop));
  }
  if (y > pageBarBottom && y <= pageBarDownMarkBottom) return lastPage;
  return -1;
}

void pageBar(int16_t left, int16_t y, int16_t cursorColumn, int16_t cursorPageStep) {
  const int16_t chosen = pageBarPage(y);
  if (!left) {
    // A preview only: the page on view stays.
    printPageNumber(int16_t((chosen >= 0 ? chosen : editorState.page) + 1));
    return;
  }
  mouseHide();
  if (chosen >= 0) {
    editorState.page = chosen;
    editorState.pageChanged = 1;
    drawChosenPage(cursorColumn, cursorPageStep);
  }
  editorState.pageChanged = 0;
  mouseShow();
  waitLeftButton(0);
}

void turnToPage(int16_t page, int16_t cursorColumn, int16_t cursorPageStep) {
  if (page < 0 || page > lastPage) return;
  if (page != editorState.page) {
    editorState.page = page;
    editorState.pageChanged = 1;
    drawChosenPage(cursorColumn, cursorPageStep);
    editorState.pageChanged = 0;
  }
  printPageNumber(int16_t(editorState.page + 1));
}

int16_t lastUsedPage() {
  const int length = songLength();
  // Counts from the last step's index: 48 steps still end on page 0, a 49th opens page 1.
  return length == 0 ? 0 : int16_t((length - 1) / stepsPerPage);
}

void pageButtons(int16_t y, int16_t cursorColumn, int16_t cursorPageStep) {
  mouseHide();
  if (y < pageButtonsSplit) {
    if (editorState.page > 0) {
      --editorState.page;
      editorState.pageChanged = 1;
    }
  } else if (editorState.page < lastPage) {
    ++editorState.page;
    editorState.pageChanged = 1;
  }
  // At the first or last page the flag is still 0, so nothing is redrawn; this relies on each page
  // turn clearing it.
  if (editorState.pageChanged) drawChosenPage(cursorColumn, cursorPageStep);
  printPageNumber(int16_t(editorState.page + 1));
  editorState.pageChanged = 0;
  mouseShow();
  waitLeftButton(0);
}
