#include "app/startup.hpp"

#include "base/hardware.hpp"
#include "base/imagerects.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "display/graphics.hpp"
#include "display/raster.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "score/composition.hpp"
#include "score/song.hpp"

char songName[songNameBytes] = {};

ImageBlock* columnBackgroundImage = nullptr;
ImageBlock* columnCursorImage = nullptr;
ImageBlock* symbolWorkImage = nullptr;
ImageBlock* paletteRowImage = nullptr;
ImageBlock* cornerCellImage = nullptr;
ImageBlock* sideToolImage = nullptr;
ImageBlock* narrowWorkImage = nullptr;

namespace {

// The image buffers of the run in the order they are obtained; the first
// three are cut from page 1 as they are obtained.
struct RunImage {
  ImageBlock** block;
  const char* name;  // as an out-of-memory message names it
  ScreenRect rect;   // on the glyph sheet
  bool cutAtStartup;
};
const RunImage RunImages[] = {
    {&columnBackgroundImage, "*columnBackgroundImage", columnBackgroundRect, true},
    {&columnCursorImage, "*columnCursorImage", columnCursorRect, true},
    {&symbolWorkImage, "*symbolWorkImage", symbolGlyphRect, true},
    {&paletteRowImage, "*paletteRowImage", paletteRowSheetRect, false},
    {&cornerCellImage, "*cornerCellImage", noKeySignatureRect, false},
    {&sideToolImage, "*sideToolImage", editToolIconSheetRect, false},
    {&narrowWorkImage, "*narrowWorkImage", barLineGlyphRect, false},
};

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
  const int16_t paletteMode = displayScheme == 0 ? 1 : 0;
  initGraphics(0, paletteMode, 0, 0, 1);
}

void drawLedgerMarks() {
  for (int16_t y : ledgerMarkRows) drawLine(ledgerMarkLeft, y, ledgerMarkRight, y, ledgerMarkColour);
}

// Obtains the image buffers; returns the name of the one that could not be
// obtained, or nullptr.
const char* obtainRunImages() {
  for (const RunImage& image : RunImages) {
    const ScreenRect& r = image.rect;
    *image.block = static_cast<ImageBlock*>(memAllocate(imageBlockSize(r.x1, r.y1, r.x2, r.y2)));
    if (!*image.block) return image.name;
    if (image.cutAtStartup) getImage(r.x1, r.y1, r.x2, r.y2, *image.block);
  }
  return nullptr;
}

void releaseRunImages() {
  for (const RunImage& image : RunImages) {
    memRelease(*image.block);
    *image.block = nullptr;
  }
}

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
  consolePrint("ﾒﾓﾘ不足(%s)\n", buffer);
  return exitOutOfMemory;
}

}  // namespace

int16_t startup() {
  if (!mouseReset()) {
    // Nothing has been touched yet; the console is still the user's.
    consolePrint("ﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)\n");
    return exitNoMouseDriver;
  }
  mouseSetCursorShape(1, 1, arrowPointerShape);
  setUpGraphics();

  // Without a whole glyph sheet the editor still runs, its pictures cut
  // from whatever page 1 holds; the screen says why they are missing.
  selectDrawingPage(1);
  const int32_t sheetBytes = loadGlyphSheet(GlyphSheet);
  drawLedgerMarks();
  if (const char* missing = obtainRunImages()) return stopOutOfMemory(missing);
  selectDrawingPage(0);

  if (const char* missing = composeScreen()) return stopOutOfMemory(missing);

  if (!scoreCreate()) return stopOutOfMemory("*score");
  // On the prompt row, where the next prompt's blanking takes it away.
  if (sheetBytes < glyphSheetBytes) {
    consoleMoveTo(13, 31);
    consolePrint(sheetBytes < 0 ? "TAVRI.GDTがありません" : "TAVRI.GDTが壊れています");
  }
  putImage(48, 16, columnCursorImage, PutXor);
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
