/*
 * Compares the composed editor screen with a picture built separately from the same synthetic
 * sheet, and checks the port writes, the console output and the use of the heap. The fixture
 * provides a recording machine and the start-up images; a test sets the scheme, the song header or
 * the editor state, and compose then empties the logs and draws, so that the records belong to
 * that one composition. The expected picture uses plain numbers instead of the layout constants,
 * so a changed constant shows up as a difference.
 */
#include "score/composition.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "machine/testing/recording_machine.hpp"
#include "score/song.hpp"
#include "score/testing/screen_model.hpp"

namespace {

using namespace screentest;
using Calls = std::vector<std::string>;

ImageBlock* obtain(int x1, int y1, int x2, int y2) {
  return static_cast<ImageBlock*>(
      memAllocate(imageBlockSize(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2))));
}

// A machine with the synthetic sheet on page 1 and the start-up images
// that composition fills.
class Composition : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    machine_.recordPortReads = false;
    loadSyntheticSheet(machine_);
    resetRunState();
    // composeScreen cuts into these three blocks without obtaining them itself, so they must exist
    // before the first composition. Their sizes are those of the cuts: 616 x 30, 24 x 40 and 21 x
    // 35.
    resources.paletteRowImage = obtain(24, 365, 639, 394);
    resources.cornerCellImage = obtain(336, 280, 359, 319);
    resources.sideToolImage = obtain(556, 242, 576, 276);
  }
  void TearDown() override {
    releaseCompositionImages();
    // The pointers are global and outlive the test's machine, so each is set to null after its
    // release and none is left pointing into a heap that is gone.
    for (ImageBlock** image :
         {&resources.paletteRowImage, &resources.cornerCellImage, &resources.sideToolImage}) {
      memRelease(*image);
      *image = nullptr;
    }
  }

  // What the console printed and the ports written by one composition.
  void compose() {
    machine_.clearCalls();
    machine_.consoleOutput.clear();
    // A fatal assertion in a helper ends only the helper; the calling test goes on to its own
    // checks.
    ASSERT_EQ(composeScreen(), nullptr);
  }
  Calls portWrites() const {
    Calls out;
    for (const std::string& c : machine_.calls) {
      // rfind with position 0 matches only at the start of the string, so this keeps the calls
      // that begin with "out " in the order they were made.
      if (c.rfind("out ", 0) == 0) out.push_back(c);
    }
    return out;
  }

  pc98::RecordingMachine machine_;
};

// The empty editor as composition draws it, from the synthetic sheet.
// before holds the page as it stood before cell 5 was shown selected.
Picture expectedScreen(int band, int key, Picture* before = nullptr) {
  // The order of drawing matters where pictures overlap. The palette row is copied over y
  // 369..398, which would wipe out the vertical sides of the frames if those were drawn before it.
  Picture p;
  for (int y = 0; y <= 15; ++y) horizontal(p, 0, 639, y, band);
  for (int y : {64, 240}) putSheet(p, {347, 48, 356, 140}, 14, y, PutCopy);  // braces
  for (int y : {56, 232}) putSheet(p, {480, 40, 503, 128}, 24, y, PutOr);    // clefs
  for (int x : {0, 64, 128}) putSheet(p, {481, 185, 496, 200}, x, 0, PutOr);
  putSheet(p, {300, 200, 315, 215}, 16, 0, PutOr);
  putSheet(p, {364, 185, 475, 200}, 424, 0, PutOr);
  for (int top : {64, 112, 240, 288}) {
    for (int i = 0; i < 5; ++i) horizontal(p, 24, 623, top + 8 * i, 7);
  }
  // Left edge of the glyph for each key 0..14, written out instead of computed. Key 13 is the
  // seventh sharp, 168 + 24 * 6 = 312; key 14 is the seventh flat, 24 * 6 = 144.
  const int keyLeft[15] = {336, 168, 0, 192, 24, 216, 48, 240, 72, 264, 96, 288, 120, 312, 144};
  putSheet(p, {int16_t(keyLeft[key]), 280, int16_t(keyLeft[key] + 23), 319}, 0, 360, PutCopy);
  putSheet(p, {556, 242, 576, 276}, 0, 176, PutCopy);
  putSheet(p, {24, 365, 639, 394}, 24, 369, PutCopy);
  for (int i = 1; i <= 23; ++i) box(p, 24 * i, 368, 24 * i + 23, 399, 7);
  for (int i = 0; i <= 2; ++i) box(p, 576 + 16 * i, 368, 591 + 16 * i, 399, 7);
  // This copy is taken before the inversion because the kept cell and button images are cut from
  // the page at that same moment.
  if (before) *before = p;
  // Cell 5 starts at x 24 * 5 = 120. The inversion covers its frame too, so the frame's colour 7
  // becomes 0.
  putPicture(p, p, {120, 368, 143, 399}, 120, 368, PutInvert);
  return p;
}

bool blockHoldsPicture(const ImageBlock* block, const Picture& p, ScreenRect r) {
  // The size is compared first, so that a block cut from a rectangle of another size fails before
  // its pixels are read.
  if (blockWidth(block) != r.x2 - r.x1 + 1 || blockHeight(block) != r.y2 - r.y1 + 1) return false;
  for (int y = 0; y < blockHeight(block); ++y) {
    for (int x = 0; x < blockWidth(block); ++x) {
      // Only the three low colour bits are compared, one for each of the planes 0..2.
      if (blockPixel(block, x, y) != (p.at(r.x1 + x, r.y1 + y) & 7)) return false;
    }
  }
  return true;
}

TEST_F(Composition, DrawsTheEmptyEditorInEachScheme) {
  struct Case {
    int scheme;
    int key;
    int band;
  };
  // The keys reach each branch of the glyph's position: no key, the last sharp and the last flat.
  // The band colour is 1 in schemes 0 and 1 and 5 in scheme 2.
  const Case cases[] = {{0, 0, 1}, {1, 13, 1}, {2, 14, 5}};
  const Picture sheet = pageOf(machine_, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE("scheme " + std::to_string(c.scheme));
    // Without this pattern a composition that forgot to clear the page could still pass, since the
    // page might be blank already.
    for (auto& plane : machine_.planes[0]) plane.assign(pc98::planeBytes, 0x5A);  // left over
    programOptions.displayScheme = int16_t(c.scheme);
    editorState.keySignature = int16_t(c.key);
    compose();

    Picture before;
    const Picture expected = expectedScreen(c.band, c.key, &before);
    EXPECT_EQ(difference(expected, pageOf(machine_, 0)), "");
    EXPECT_EQ(difference(sheet, pageOf(machine_, 1)), "") << "the sheet stays as it was";
    EXPECT_EQ(machine_.drawingPage, 0);

    // The images hold what was cut for them.
    EXPECT_TRUE(blockHoldsSheet(resources.paletteRowImage, {24, 365, 639, 394}));
    EXPECT_TRUE(blockHoldsSheet(resources.sideToolImage, {556, 242, 576, 276}));
    EXPECT_TRUE(blockHoldsSheet(resources.cornerCellImage, keySignatureGlyphRect(int16_t(c.key))));
    // The image must match the cell before its inversion: it is the normal look, which the
    // inverted cell on the page no longer shows.
    EXPECT_TRUE(blockHoldsPicture(composition.paletteCellImage, before, {120, 368, 143, 399}));
    // Each button lies inside its 16-pixel column, clear of the frame: column 576..591 leaves
    // 577..590. The upper button has 15 rows and the lower one 14, with row 384 free between them.
    const std::pair<const ImageBlock*, ScreenRect> buttons[] = {
        {composition.tripletButtonImage, {577, 369, 590, 383}},
        {composition.naturalButtonImage, {577, 385, 590, 398}},
        {composition.sharpButtonImage, {593, 369, 606, 383}},
        {composition.flatButtonImage, {593, 385, 606, 398}},
        {composition.octaveUpButtonImage, {609, 369, 622, 383}},
        {composition.octaveDownButtonImage, {609, 385, 622, 398}},
    };
    for (const auto& [image, rect] : buttons) {
      EXPECT_TRUE(blockHoldsPicture(image, before, rect))
          << "button at " << rect.x1 << "," << rect.y1;
    }
    EXPECT_EQ(composition.textColour, c.scheme == 1 ? 7 : 0);
    EXPECT_EQ(composition.eraseColour, c.scheme == 1 ? 0 : 7);
  }
}

TEST_F(Composition, StaffLinesAndBandOnABlankSheet) {
  // With nothing on the sheet the band and the staff lines are all that
  // stands above the palette row: read plainly, pixel by pixel.
  for (int p = 0; p < 3; ++p) machine_.planes[1][p].assign(pc98::planeBytes, 0);
  const int bands[3] = {1, 1, 5};
  for (int scheme = 0; scheme < 3; ++scheme) {
    programOptions.displayScheme = int16_t(scheme);
    compose();
    const Picture page = pageOf(machine_, 0);
    // The rows stop where the palette frames begin. The edit tool cell and the top of the key
    // signature cell lie within them, but are copied from a blank sheet and so leave colour 0.
    for (int y = 0; y < 368; ++y) {
      bool staffLine = false;
      for (int top : {64, 112, 240, 288})
        staffLine |= y >= top && y <= top + 32 && (y - top) % 8 == 0;
      for (int x = 0; x < 640; ++x) {
        // A staff line needs a distance from its top that is a multiple of 8 and at most 32: y 80
        // is 16 below 64 and counts, y 100 does not. Left of x 24 and right of x 623 the row stays
        // blank.
        const int colour = y <= 15 ? bands[scheme] : staffLine && x >= 24 && x <= 623 ? 7 : 0;
        ASSERT_EQ(page.at(x, y), colour) << "scheme " << scheme << " at " << x << "," << y;
      }
    }
    // Palette cell 5 shown selected: its blank inside inverted, its frame
    // cleared.
    EXPECT_EQ(page.at(130, 380), 7);
    EXPECT_EQ(page.at(120, 368), 0);
    EXPECT_EQ(page.at(143, 399), 0);
    EXPECT_EQ(page.at(96, 368), 7) << "the frame of cell 4";
  }
}

TEST_F(Composition, PortWritesOfEachScheme) {
  const Calls cuts = {"out a6 01", "out a6 00"};
  // An analog entry is four writes, the index and then its three levels. A digital palette packs
  // colour c into the high half of a byte and c + 4 into the low half: in scheme 1 colours 0 and 4
  // are 0 and 7, giving ae 07.
  const Calls palettes[3] = {
      {"out a8 00", "out ac 0d", "out aa 0c", "out ae 0a", "out a8 01", "out ac 0a", "out aa 0c",
       "out ae 0d", "out a8 07", "out ac 00", "out aa 00", "out ae 00", "out a8 04", "out ac 00",
       "out aa 00", "out ae 00"},
      {"out ae 07", "out aa 15", "out ac 26", "out a8 37"},
      {"out ae 70", "out aa 15", "out ac 26", "out a8 30"},
  };
  for (int scheme = 0; scheme < 3; ++scheme) {
    programOptions.displayScheme = int16_t(scheme);
    compose();
    // The first write is the selection of page 0 for clearing, which comes before the palette.
    Calls expected = {"out a6 00"};
    expected.insert(expected.end(), palettes[scheme].begin(), palettes[scheme].end());
    // Brace, clefs, three header icons, key signature, edit tool, palette
    // row: each cut from page 1 and page 0 selected again.
    for (int i = 0; i < 8; ++i) expected.insert(expected.end(), cuts.begin(), cuts.end());
    // The whole list must match, so the seven images cut from page 0 may not write to the page
    // port. The eight sheet cuts hold for Japanese lettering; another valid language adds a trial
    // cut each for the command icon and the edit tool.
    EXPECT_EQ(portWrites(), expected) << "scheme " << scheme;
  }
}

std::string pageBar() {
  std::string s = "\x1b[4;79H△";
  for (int row = 5; row <= 20; ++row) s += "\x1b[" + std::to_string(row) + ";79H\x86\xA8";
  return s + "\x1b[21;79H▽";
}

TEST_F(Composition, ConsoleTextsOfEachScheme) {
  struct Case {
    int scheme;
    const char* name;
    SongHeader header;
    int page;
    std::string colour, tempo, channelVoice, title, pageNumber;
  };
  // Channel, voice and page are stored from 0 and printed from 1, so 15, 127 and 39 appear as 16,
  // 128 and 40. The name is right-aligned in eight columns: ABCD gets four spaces beyond the three
  // of the frame. An empty name selects the fixed title.
  const Case cases[] = {
      {0, "", {120, 0, 0}, 0, "\x1b[30m", "120", "CH= 1   音色  1", "【  ＴＡＶＲＩ  】", "< 1>"},
      {1,
       "ABCD",
       {16, 15, 127},
       39,
       "\x1b[37m",
       " 16",
       "CH=16   音色128",
       "【       ABCD   】",
       "<40>"},
      {2,
       "SONGNAME",
       {208, 9, 98},
       9,
       "\x1b[30m",
       "208",
       "CH=10   音色 99",
       "【   SONGNAME   】",
       "<10>"},
  };
  for (const Case& c : cases) {
    programOptions.displayScheme = int16_t(c.scheme);
    std::strcpy(resources.songName, c.name);
    songHeader = c.header;
    editorState.page = int16_t(c.page);
    compose();
    // The string follows composeScreen's order of calls: clear the screen, hide function keys and
    // cursor, set the colour, then print the texts, each after its cursor move.
    const std::string expected = "\x1b[2J\x1b[>1h\x1b[>5h" + c.colour + "\x1b[1;5H" + c.tempo +
                                 "\x1b[1;11H" + c.channelVoice + "\x1b[1;31H" + c.title +
                                 "\x1b[1;49H                     消  終\x1b[1;77H" + c.pageNumber +
                                 pageBar();
    EXPECT_EQ(machine_.consoleOutput, expected) << "scheme " << c.scheme;
  }
}

TEST_F(Composition, AnUnterminatedSongNameIsPrintedFromItsBuffer) {
  // No NUL is left in the buffer, so the length can only come from the bound in printHeaderTexts,
  // which leaves room for the terminator and drops the last byte.
  std::memset(resources.songName, 'A', songNameBytes);
  compose();
  const std::string title = "【   " + std::string(songNameBytes - 1, 'A') + "   】";
  EXPECT_NE(machine_.consoleOutput.find(title), std::string::npos);
}

TEST(KeySignatureGlyph, RectangleOfEachKey) {
  struct Case {
    int key, left;
  };
  // Flats from x 0, sharps from x 168, no key at 336; keys outside 0..14
  // count as no key.
  const Case cases[] = {{0, 336},  {1, 168},  {2, 0},    {3, 192},  {7, 240},  {8, 72},
                        {13, 312}, {14, 144}, {15, 336}, {31, 336}, {-1, 336}, {255, 336}};
  for (const Case& c : cases) {
    const ScreenRect r = keySignatureGlyphRect(int16_t(c.key));
    EXPECT_EQ(r.x1, c.left) << "key " << c.key;
    // Both edges belong to the rectangle, so a width of 24 ends at left + 23.
    EXPECT_EQ(r.x2, c.left + 23) << "key " << c.key;
    EXPECT_EQ(r.y1, 280);
    EXPECT_EQ(r.y2, 319);
  }
}

TEST_F(Composition, KeepsItsImagesFromTheFirstCompositionOn) {
  // The count is taken after SetUp and so already includes the three start-up images.
  const size_t blocks = machine_.heap.blocks();
  compose();
  EXPECT_EQ(machine_.heap.blocks(), blocks + 8) << "the eight kept images, no temporary one";
  ImageBlock* const kept[] = {composition.paletteCellImage,      composition.tripletButtonImage,
                              composition.naturalButtonImage,    composition.sharpButtonImage,
                              composition.flatButtonImage,       composition.octaveUpButtonImage,
                              composition.octaveDownButtonImage, composition.modifierWorkImage};
  compose();
  EXPECT_EQ(machine_.heap.blocks(), blocks + 8);
  const ImageBlock* const again[] = {
      composition.paletteCellImage,      composition.tripletButtonImage,
      composition.naturalButtonImage,    composition.sharpButtonImage,
      composition.flatButtonImage,       composition.octaveUpButtonImage,
      composition.octaveDownButtonImage, composition.modifierWorkImage};
  // Equal pointers show that the second composition reused the blocks; the count alone would also
  // fit a release followed by a new allocation.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kept[i], again[i]) << "image " << i;
  releaseCompositionImages();
  EXPECT_EQ(machine_.heap.blocks(), blocks);
  EXPECT_EQ(composition.paletteCellImage, nullptr);
  EXPECT_EQ(composition.modifierWorkImage, nullptr);
}

TEST_F(Composition, AMissingImageIsNamed) {
  // Allocations in order: the eight kept images, then the temporary images
  // of the braces, the clefs and the three header icons.
  const char* const names[] = {
      "*paletteCellImage", "*tripletButtonImage",  "*naturalButtonImage",    "*sharpButtonImage",
      "*flatButtonImage",  "*octaveUpButtonImage", "*octaveDownButtonImage", "*modifierWorkImage",
      "*braceImage",       "*clefImage",           "*spinnerIconImage",      "*tempoIconImage",
      "*commandIconImage"};
  const size_t blocks = machine_.heap.blocks();
  for (int n = 1; n <= 13; ++n) {
    SCOPED_TRACE(names[n - 1]);
    // Each round starts without kept images; otherwise the first allocation would be that of the
    // braces and the names would no longer line up with n.
    releaseCompositionImages();
    machine_.clearCalls();
    machine_.heap.failAllocation(n);
    const char* missing = composeScreen();
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing, names[n - 1]);
    // Allocations 1 to 8 are the kept images, whose absence ends composeScreen before it touches
    // the screen. From 9 on a temporary image fails, and only its name is reported while drawing
    // goes on.
    if (n <= 8) {
      EXPECT_TRUE(machine_.calls.empty()) << "nothing is drawn without the kept images";
    } else {
      // The screen is drawn without that one picture.
      EXPECT_EQ(machine_.heap.blocks(), blocks + 8);
      EXPECT_EQ(machine_.drawingPage, 0);
      EXPECT_NE(machine_.consoleOutput.find("▽"), std::string::npos);
    }
  }
}

}  // namespace
