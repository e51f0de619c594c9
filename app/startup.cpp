#include "app/startup.hpp"

#include "base/hardware.hpp"
#include "base/imagerects.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "base/texts.hpp"
#include "display/graphics.hpp"
#include "display/raster.hpp"
#include "drivers/ym2203.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "score/composition.hpp"
#include "score/song.hpp"

namespace {

// The image buffers of the run in the order they are obtained, sized by
// their rectangles on the glyph sheet; the first three are cut from there
// at start-up.
const KeptImage RunImages[] = {
    {&resources.columnBackgroundImage, "*columnBackgroundImage", columnBackgroundRect},
    {&resources.columnCursorImage, "*columnCursorImage", columnCursorRect},
    {&resources.symbolWorkImage, "*symbolWorkImage", symbolGlyphRect},
    {&resources.paletteRowImage, "*paletteRowImage", paletteRowSheetRect},
    {&resources.cornerCellImage, "*cornerCellImage", noKeySignatureRect},
    {&resources.sideToolImage, "*sideToolImage", editToolIconSheetRect},
    {&resources.narrowWorkImage, "*narrowWorkImage", barLineGlyphRect},
};
constexpr int runImageCount = sizeof RunImages / sizeof RunImages[0];
constexpr int imagesCutAtStartup = 3;

// Marks at the heights of the ledger lines, drawn into the column cursor's
// rectangle on page 1 so that they become part of the cursor image.
constexpr int16_t ledgerMarkRows[] = {32, 40, 88, 136, 144};
constexpr int16_t ledgerMarkLeft = 443;
constexpr int16_t ledgerMarkRight = 460;
constexpr int16_t ledgerMarkColour = 4;

constexpr int16_t pointerStartX = 40;
constexpr int16_t pointerStartY = 190;

void setUpGraphics() {
  // 16 analog colours unless a display letter asked for the 8 digital ones.
  const int16_t paletteMode = programOptions.displayScheme == 0 ? 1 : 0;
  initGraphics(0, paletteMode, 0, 0, 1);
}

void drawLedgerMarks() {
  for (int16_t y : ledgerMarkRows)
    drawLine(ledgerMarkLeft, y, ledgerMarkRight, y, ledgerMarkColour);
}

// Obtains the image buffers; returns the name of the one that could not be
// obtained, or nullptr.
const char* obtainRunImages() {
  if (const char* missing = obtainKeptImages(RunImages, runImageCount)) return missing;
  for (int i = 0; i < imagesCutAtStartup; ++i) {
    const ScreenRect& r = RunImages[i].rect;
    getImage(r.x1, r.y1, r.x2, r.y2, *RunImages[i].block);
  }
  return nullptr;
}

void releaseRunImages() { releaseKeptImages(RunImages, runImageCount); }

void releaseRunResources() {
  scoreRelease();
  releaseRunImages();
  releaseCompositionImages();
}

// Graphics off in digital mode with the identity palette, text cursor and
// function-key line back, text and page 0 blank, white text: the state in
// which the console was found.
void restoreSystemScreen() {
  initGraphics(0, 0, 0, 0, 0);
  setDigitalPalette(0, 1, 2, 3, 4, 5, 6, 7);
  consoleShowCursor(true);
  consoleShowFunctionKeys(true);
  consoleClearScreen();
  clearAllPlanes();
  consoleAttribute(30 + 7);
}

// Nothing of the editor can run without its buffers: the screen is given
// back as at shutdown, what was obtained is released, and the message
// names the buffer that was missing.
int16_t stopOutOfMemory(const char* buffer) {
  restoreSystemScreen();
  releaseRunResources();
  consolePrint(programText(TextMemoryShortAtStart), buffer);
  return exitOutOfMemory;
}

// The bytes of a data file, counted up to limit + 1 (so that a longer
// file shows as longer); -1 when it cannot be opened.
int32_t dataFileBytes(const char* name, int32_t limit) {
  const int handle = machine->dosOpen(name, pc98::DosOpenRead);
  if (handle < 0) return -1;
  int32_t total = 0;
  uint8_t chunk[512];
  while (total <= limit) {
    const int got = machine->dosRead(handle, chunk, int(sizeof chunk));
    if (got <= 0) break;
    total += got;
  }
  machine->dosClose(handle);
  return total;
}

bool isHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr const char* voiceFileName = "FM.TDT";
constexpr int32_t voiceFileLimit = (voiceMaximum + 1) * fmVoiceLines * fmLineSize;
constexpr int fieldColumns = 11;  // "XX XX XX XX"

// One line of FM.TDT against what Play reads there: within the reader's
// 127 characters, and on the value lines two-digit hex values at columns
// 0, 3, 6 and 9 (the last line of a record: one at column 0).
bool voiceLineFits(const uint8_t* head, int length, int row) {
  if (length > fmLineSize - 1) return false;
  const int fields = row == 0 ? 0 : row == fmVoiceLines - 1 ? 1 : 4;
  for (int f = 0; f < fields; ++f) {
    if (3 * f + 2 > length || !isHexDigit(head[3 * f]) || !isHexDigit(head[3 * f + 1]))
      return false;
  }
  return true;
}

// FM.TDT as Play reads it: records of eight lines ended by CR LF (or LF),
// a name line and seven value lines, at most one record for every voice
// number; an end-of-file mark and blank lines may follow the last record.
// A file Play cannot open at all is told by Play.
bool voiceFileDamaged() {
  const int handle = machine->dosOpen(voiceFileName, pc98::DosOpenRead);
  if (handle < 0) return false;
  bool damaged = false;
  int32_t total = 0;
  int line = 0, length = 0, blankLines = 0;
  bool crPending = false, ended = false;
  uint8_t head[fieldColumns] = {};
  auto endLine = [&] {
    if (length == 0) {
      ++blankLines;
    } else {
      if (blankLines > 0 || ended) damaged = true;  // lines again after the end
      if (!voiceLineFits(head, length, line % fmVoiceLines)) damaged = true;
      ++line;
    }
    length = 0;
    crPending = false;
  };
  uint8_t chunk[512];
  for (;;) {
    const int got = machine->dosRead(handle, chunk, int(sizeof chunk));
    if (got <= 0) break;
    total += got;
    if (total > voiceFileLimit) damaged = true;
    for (int i = 0; i < got && !damaged; ++i) {
      const uint8_t c = chunk[i];
      if (c == '\n') {
        endLine();
        continue;
      }
      if (crPending) damaged = true;  // a CR that ends no line: Play would read on
      if (c == '\r') {
        crPending = true;
      } else if (c == 0x1A && length == 0) {
        ended = true;  // the end-of-file mark
      } else {
        if (ended) damaged = true;
        if (length < fieldColumns) head[length] = c;
        ++length;
      }
    }
    if (damaged) break;
  }
  machine->dosClose(handle);
  if (length > 0 || crPending) endLine();
  return damaged || line == 0 || line % fmVoiceLines != 0;
}

// On the prompt row, where the next prompt's blanking takes it away: the
// glyph sheet missing, short or longer than a sheet, else the voice file
// damaged.
void tellDamagedDataFiles(int32_t sheetBytes) {
  const bool sheetTooLong =
      sheetBytes == glyphSheetBytes && dataFileBytes(GlyphSheet, glyphSheetBytes) > glyphSheetBytes;
  if (sheetBytes < glyphSheetBytes || sheetTooLong) {
    consoleMoveTo(13, 31);
    consolePrint("%s", programText(sheetBytes < 0 ? TextSheetMissing : TextSheetDamaged));
  } else if (voiceFileDamaged()) {
    consoleMoveTo(13, 31);
    consolePrint("%s", programText(TextVoicesDamaged));
  }
}

}  // namespace

int16_t startup() {
  if (!mouseReset()) {
    // Nothing has been touched yet; the console is still the user's.
    consolePrint("%s", programText(TextNoMouseDriver));
    return exitNoMouseDriver;
  }
  mouseSetCursorShape(1, 1, arrowPointerShape);
  setUpGraphics();

  // Without a whole glyph sheet the editor still runs, its pictures cut
  // from whatever page 1 holds; the screen says why they are missing.
  // A run whose screen nobody sees takes the sheet as whole: no picture is
  // cut from it, and no message about it would be read.
  selectDrawingPage(1);
  const int32_t sheetBytes = drawingOn() ? loadGlyphSheet(GlyphSheet) : glyphSheetBytes;
  drawLedgerMarks();
  if (const char* missing = obtainRunImages()) return stopOutOfMemory(missing);
  selectDrawingPage(0);

  if (const char* missing = composeScreen()) return stopOutOfMemory(missing);

  if (!scoreCreate()) return stopOutOfMemory("*score");
  if (drawingOn()) tellDamagedDataFiles(sheetBytes);
  putImage(48, 16, resources.columnCursorImage, PutXor);
  mouseSetPosition(pointerStartX, pointerStartY);
  mouseShow();
  return 0;
}

void shutdown() {
  mouseHide();
  restoreSystemScreen();
  releaseRunResources();
  consolePrint("TAVRI.EXE Ver.1.06\n");
}
