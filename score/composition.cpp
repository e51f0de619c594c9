#include "score/composition.hpp"

#include <cstring>

#include "base/hardware.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "base/texts.hpp"
#include "display/graphics.hpp"
#include "input/console.hpp"
#include "score/song.hpp"

CompositionState composition;

void compositionReset() { composition = {}; }

namespace {

// The images composition keeps, each sized by its rectangle. The palette
// cell and the six buttons are cut from page 0 itself once the palette row
// stands there; the work image is only sized here (a modifier glyph).
const KeptImage KeptImages[] = {
    {&composition.paletteCellImage, "*paletteCellImage", initialPaletteCellRect},
    {&composition.tripletButtonImage, "*tripletButtonImage", tripletButtonRect},
    {&composition.naturalButtonImage, "*naturalButtonImage", naturalButtonRect},
    {&composition.sharpButtonImage, "*sharpButtonImage", sharpButtonRect},
    {&composition.flatButtonImage, "*flatButtonImage", flatButtonRect},
    {&composition.octaveUpButtonImage, "*octaveUpButtonImage", octaveUpButtonRect},
    {&composition.octaveDownButtonImage, "*octaveDownButtonImage", octaveDownButtonRect},
    {&composition.modifierWorkImage, "*modifierWorkImage", modifierGlyphRect},
};
constexpr int keptImageCount = sizeof KeptImages / sizeof KeptImages[0];

// Colours of the three display schemes: the text colour, the erase colour
// and the colour of the header band.
struct SchemeColours {
  int16_t text;
  int16_t erase;
  int16_t band;
};
constexpr SchemeColours SchemeColourTable[3] = {{0, 7, 1}, {7, 0, 1}, {0, 7, 5}};

constexpr int16_t bandTop = 0, bandBottom = 15;
constexpr int16_t staffColour = 7;
constexpr int16_t staffLeft = 24, staffRight = 623;
// Top lines of the four staves: treble and bass of row 0, then of row 1.
constexpr int16_t staffTops[4] = {64, 112, 240, 288};
constexpr int16_t staffLineSpacing = 8;
constexpr int16_t frameColour = 7;

// A picture of the sheet put at one or more places; its image exists only
// while it is put.
struct SheetPicture {
  const char* name;
  ScreenRect rect;
  int16_t mode;
  int places;
  struct {
    int16_t x, y;
  } at[3];
};
const SheetPicture BracePicture = {
    "*braceImage", {347, 48, 356, 140}, PutCopy, 2, {{14, 64}, {14, 240}}};
const SheetPicture ClefPicture = {
    "*clefImage", {480, 40, 503, 128}, PutOr, 2, {{24, 56}, {24, 232}}};
// The header icons: the spinner mark before tempo, channel and voice; the
// mark beside the tempo; the play, load and save buttons (lettered in the
// run's language).
const SheetPicture HeaderPictures[] = {
    {"*spinnerIconImage", {481, 185, 496, 200}, PutOr, 3, {{0, 0}, {64, 0}, {128, 0}}},
    {"*tempoIconImage", {300, 200, 315, 215}, PutOr, 1, {{16, 0}}},
};
SheetPicture commandIconPicture() {
  return {"*commandIconImage", letteredSheetRect(headerButtonsSheetRects), PutOr, 1, {{424, 0}}};
}

ImageBlock* obtainImage(const ScreenRect& r) {
  return static_cast<ImageBlock*>(memAllocate(imageBlockSize(r.x1, r.y1, r.x2, r.y2)));
}

// Returns the picture's name when its image could not be obtained; the
// rest of the screen is drawn without it.
const char* putSheetPicture(const SheetPicture& picture) {
  ImageBlock* image = obtainImage(picture.rect);
  if (!image) return picture.name;
  cutFromSheet(picture.rect, image);
  for (int i = 0; i < picture.places; ++i)
    putImage(picture.at[i].x, picture.at[i].y, image, picture.mode);
  memRelease(image);
  return nullptr;
}

const SchemeColours& applySchemeColours() {
  const int scheme = programOptions.displayScheme >= 0 && programOptions.displayScheme <= 2
                         ? programOptions.displayScheme
                         : 0;
  switch (scheme) {
    case 0:
      // Cream paper, light blue band, black ink; the rest of the default
      // analog palette stays.
      setAnalogPaletteEntry(0, 13, 12, 10);
      setAnalogPaletteEntry(1, 10, 12, 13);
      setAnalogPaletteEntry(7, 0, 0, 0);
      setAnalogPaletteEntry(4, 0, 0, 0);
      break;
    case 1:
      setDigitalPalette(0, 1, 2, 3, 7, 5, 6, 7);  // white ink on black
      break;
    default:
      setDigitalPalette(7, 1, 2, 3, 0, 5, 6, 0);  // black ink on white
      break;
  }
  return SchemeColourTable[scheme];
}

void drawStaffLines() {
  for (int16_t i = 0; i < 5; ++i) {
    for (int16_t top : staffTops) {
      const int16_t y = int16_t(top + staffLineSpacing * i);
      drawLine(staffLeft, y, staffRight, y, staffColour);
    }
  }
}

// Frames of palette cells 1..23, then of the three modifier-button
// columns (16 wide each).
void drawFrames() {
  for (int16_t i = 1; i <= 23; ++i) {
    drawBox(int16_t(24 * i), 368, int16_t(24 * i + 23), 399, frameColour);
  }
  for (int16_t i = 0; i <= 2; ++i) {
    drawBox(int16_t(576 + 16 * i), 368, int16_t(591 + 16 * i), 399, frameColour);
  }
}

void getFromScreen(const ScreenRect& r, ImageBlock* block) {
  getImage(r.x1, r.y1, r.x2, r.y2, block);
}

void printHeaderTexts() {
  consoleMoveTo(1, 5);
  consolePrint("%3d", songHeader.tempo);
  consoleMoveTo(1, 11);
  consolePrint(programText(TextChannelVoice), songHeader.channel + 1, songHeader.voice + 1);
  consoleMoveTo(1, 31);
  // The name is printed from a terminated copy: the buffer is the file
  // commands' and need not end in a NUL of its own.
  char name[songNameBytes];
  const size_t length = strnlen(resources.songName, songNameBytes - 1);
  std::memcpy(name, resources.songName, length);
  name[length] = '\0';
  if (length) {
    consolePrint("【   %8s   】", name);
  } else {
    consolePrint("【  ＴＡＶＲＩ  】");
  }
  consoleMoveTo(1, 49);
  consolePrint("%s", programText(TextEraseQuit));
  consoleMoveTo(1, 77);
  consolePrint("<%2d>", editorState.page + 1);
  // The page bar: an up mark, the PC-98's vertical bar (Shift-JIS 86 A8,
  // a half-width line), a down mark.
  consoleMoveTo(4, 79);
  consolePrint("△");
  for (int row = 5; row <= 20; ++row) {
    consoleMoveTo(row, 79);
    consolePrint("\x86\xA8");
  }
  consoleMoveTo(21, 79);
  consolePrint("▽");
}

}  // namespace

int16_t keySignatureGlyphLeft(int16_t key) {
  const int v = keyInRange(key);
  if (v == 0) return 336;
  const int16_t slot = int16_t(24 * ((v - 1) / 2));
  return v % 2 ? int16_t(168 + slot) : slot;
}

ScreenRect keySignatureGlyphRect(int16_t key) {
  const int16_t x = keySignatureGlyphLeft(key);
  return {x, keySignatureGlyphTop, int16_t(x + keySignatureGlyphWidth - 1),
          int16_t(keySignatureGlyphTop + keySignatureGlyphHeight - 1)};
}

void cutFromSheet(const ScreenRect& r, ImageBlock* block) {
  selectDrawingPage(1);
  getImage(r.x1, r.y1, r.x2, r.y2, block);
  selectDrawingPage(0);
}

namespace {

// Whether a rectangle of the sheet holds no drawn pixel. An image that
// cannot be obtained counts as blank.
bool sheetRectBlank(const ScreenRect& r) {
  const uint16_t bytes = imageBlockSize(r.x1, r.y1, r.x2, r.y2);
  ImageBlock* image = obtainImage(r);
  if (!image) return true;
  cutFromSheet(r, image);
  bool blank = true;
  for (uint16_t i = imageBlockHeaderBytes; i < bytes && blank; ++i) blank = image[i] == 0;
  memRelease(image);
  return blank;
}

}  // namespace

ScreenRect letteredSheetRect(const ScreenRect (&rects)[languageCount]) {
  const int16_t language = programOptions.language;
  if (language <= LanguageJapanese || language >= languageCount) return rects[LanguageJapanese];
  return sheetRectBlank(rects[language]) ? rects[LanguageJapanese] : rects[language];
}

ScreenRect editToolIconRect(int16_t mode) {
  ScreenRect icon = letteredSheetRect(editToolIconSheetRects);
  icon.x1 = int16_t(icon.x1 + editToolIconStep * mode);
  icon.x2 = int16_t(icon.x2 + editToolIconStep * mode);
  return icon;
}

const char* composeScreen() {
  // The first composition of a run makes the images it keeps; later ones
  // reuse them.
  if (const char* missing = obtainKeptImages(KeptImages, keptImageCount)) return missing;
  const char* missing = nullptr;
  auto note = [&missing](const char* name) {
    if (!missing) missing = name;
  };

  selectDrawingPage(0);
  consoleClearScreen();
  consoleShowFunctionKeys(false);
  consoleShowCursor(false);
  clearAllPlanes();

  const SchemeColours& colours = applySchemeColours();
  composition.textColour = colours.text;
  composition.eraseColour = colours.erase;
  for (int16_t y = bandTop; y <= bandBottom; ++y) drawLine(0, y, 639, y, colours.band);
  consoleAttribute(30 + composition.textColour);

  note(putSheetPicture(BracePicture));
  note(putSheetPicture(ClefPicture));
  for (const SheetPicture& icon : HeaderPictures) note(putSheetPicture(icon));
  note(putSheetPicture(commandIconPicture()));
  drawStaffLines();

  cutFromSheet(keySignatureGlyphRect(editorState.keySignature), resources.cornerCellImage);
  putImage(keySignatureCellX, keySignatureCellY, resources.cornerCellImage, PutCopy);
  cutFromSheet(editToolIconRect(0), resources.sideToolImage);
  putImage(editToolCellX, editToolCellY, resources.sideToolImage, PutCopy);
  cutFromSheet(paletteRowSheetRect, resources.paletteRowImage);
  putImage(paletteRowX, paletteRowY, resources.paletteRowImage, PutCopy);
  drawFrames();

  // The normal looks of cell 5 and of the buttons, from page 0 as it now
  // stands.
  getFromScreen(initialPaletteCellRect, composition.paletteCellImage);
  getFromScreen(tripletButtonRect, composition.tripletButtonImage);
  getFromScreen(naturalButtonRect, composition.naturalButtonImage);
  getFromScreen(sharpButtonRect, composition.sharpButtonImage);
  getFromScreen(flatButtonRect, composition.flatButtonImage);
  getFromScreen(octaveUpButtonRect, composition.octaveUpButtonImage);
  getFromScreen(octaveDownButtonRect, composition.octaveDownButtonImage);

  printHeaderTexts();
  putImage(initialPaletteCellRect.x1, initialPaletteCellRect.y1, composition.paletteCellImage,
           PutInvert);
  return missing;
}

void releaseCompositionImages() { releaseKeptImages(KeptImages, keptImageCount); }
