// tavri-glyphpreview: the editor's screen composed from a glyph sheet, with
// symbols of every kind drawn by the editor's placement rules, enlarged, so
// that the pictures can be judged where they are put.
//   tavri-glyphpreview [--font=FILE.hex] [--scheme=0|1|2] [--scale=N]
//                      [--crop=X,Y,W,H] [--stems-down] SHEET.GDT OUT.png
//                      [--song=SONG.SDT [--page=N]]
// --stems-down shows the palette as it is after the stems were turned;
// --song draws a page of a song file instead of the sample page.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/glyphsheet/bitmap.hpp"
#include "tools/glyphsheet/layout.hpp"
#include "tools/glyphsheet/png.hpp"
#include "tools/glyphsheet/screen.hpp"
#include "tools/glyphsheet/unifont.hpp"

#ifndef TAVRI_UNIFONT
// Fallback for builds that do not define a font path; --font replaces it at run time.
#define TAVRI_UNIFONT "/usr/share/unifont/unifont_jp.hex"
#endif

namespace {

using namespace glyphsheet;

// samplePage() and songPage() fill this by position, so reordering or inserting fields silently
// changes what they draw.
struct Symbol {
  // 0..23 lie in the upper staff row, 24..47 in the lower one.
  int column;        // page column 0..47
  int kind;          // 1..23, 31
  // A step is 4 pixels and counts downward, so a larger position is a lower pitch.
  int position = 0;  // pitch position, or the key of a key signature
  // Last number of a note's rectangle name; 2 also moves the note sideways.
  int variant = 0;
  int stemDown = 0;
  int accidental = 0;  // 0 none, 1 flat, 2 sharp, 3 natural
  int octave = 0;      // 0 none, 1 up, 2 down
  int triplet = 0;
};

// Draws on the screen in layers: compose() first, then stemsDown() if wanted, then the columns,
// then the cursor. Later layers copy over or combine with earlier ones, so the order matters. The
// sheet is held by reference and must outlive this object.
struct Editor {
  const Bitmap& sheet;
  Screen screen;
  // Empty until compose() has run; symbol() would then draw no triplet marks.
  Image triplet;  // the triplet button as composition cut it

  // The name must be one the layout knows, since the pointer found is used directly.
  Image cut(const std::string& name) const {
    const SheetRect* r = findSheetRect(name);
    return cutSheet(sheet, r->x1, r->y1, r->x2, r->y2);
  }

  void compose() {
    // Fills the header bar with colour 1. The header pictures must follow, as they are put with
    // OR: their ink turns 1 into 7 and the rest stays 1.
    for (int y = 0; y <= 15; ++y) screen.line(0, y, 639, y, 1);
    screen.put(14, 64, cut("brace"), PreviewCopy);
    screen.put(14, 240, cut("brace"), PreviewCopy);
    screen.put(24, 56, cut("clefs"), PreviewOr);
    screen.put(24, 232, cut("clefs"), PreviewOr);
    for (int x : {0, 64, 128}) screen.put(x, 0, cut("header.spinner"), PreviewOr);
    screen.put(16, 0, cut("header.tempo"), PreviewOr);
    screen.put(424, 0, cut("header.buttons"), PreviewOr);
    for (int i = 0; i < 5; ++i)
      for (int y : {64, 112, 240, 288}) screen.line(24, y + 8 * i, 623, y + 8 * i, 7);
    screen.put(0, 360, cut("key.0"), PreviewCopy);
    screen.put(0, 176, cut("edit.0"), PreviewCopy);
    screen.put(24, 369, cut("palette.row"), PreviewCopy);
    // The frames come after the palette row, whose copy would erase them. Cell i starts at 24 * i,
    // so cell 23 ends at 575 and the three narrow cells begin at 576.
    for (int i = 1; i <= 23; ++i) screen.box(24 * i, 368, 24 * i + 23, 399, 7);
    for (int i = 0; i <= 2; ++i) screen.box(576 + 16 * i, 368, 591 + 16 * i, 399, 7);
    // Takes the inside of the first narrow cell (576..591) without its frame, 14 by 15 pixels. It
    // has to wait until the palette row is on the screen.
    triplet = screen.grab(577, 369, 590, 383);
    // Cell 5 covers x 120..143; it is read back and put inverted, frame included, so 7 becomes 0
    // and 0 becomes 7.
    screen.put(120, 368, screen.grab(120, 368, 143, 399), PreviewInvert);
  }

  // The palette after the stems were turned down: cells 1..10 from the
  // stem-down strip, the tie cell's mark in its second form.
  void stemsDown() {
    // The strip is copied over the cells, frames included, so the frames of cells 1..10 are drawn
    // again below. Cell 21 starts at 24 * 21 = 504; its mark goes at 505, inside the frame, which
    // therefore stays.
    screen.put(24, 369, cut("palette.down"), PreviewCopy);
    screen.put(505, 380, cut("tie.mark.1"), PreviewCopy);
    for (int i = 1; i <= 10; ++i) screen.box(24 * i, 368, 24 * i + 23, 399, 7);
  }

  // Position p lies at t + 32 + 4 * p, so position 14 is at t + 88, the line between the two
  // staves. Positions 0 and 28 need two lines, one through the head and one nearer the staff; 1
  // and 27 sit in the space beyond the single line.
  void ledgerLines(int p, int c, int r) {
    const int x1 = 51 + 24 * c, x2 = 68 + 24 * c, t = 16 + 176 * r;
    auto at = [&](int dy) { screen.line(x1, t + dy, x2, t + dy, 7); };
    if (p == 0) at(32), at(40);
    if (p == 1 || p == 2) at(40);
    if (p == 14) at(88);
    if (p == 26 || p == 27) at(136);
    if (p == 28) at(136), at(144);
  }

  // Finds the picture by a name built from the fields and puts it with OR, so that chord notes,
  // staff lines and marks in one column add up instead of erasing each other.
  void symbol(const Symbol& s) {
    const int c = s.column % 24, r = s.column / 24, x = 48 + 24 * c, t = 16 + 176 * r;
    // Top of a stem-up note picture. Its head is centred on row 30, which lands on the pitch line
    // t + 32 + 4 * position.
    const int y0 = t + 2 + 4 * s.position;
    const int f = s.stemDown, v = s.variant;
    if (s.kind <= 10) {
      const Image g =
          cut("note." + std::to_string(s.kind) + "." + std::to_string(f) + "." + std::to_string(v));
      // A stem-down head is centred on row 5, so the picture goes 25 lower to reach the same pitch
      // line (25 + 5 = 30). Variant 2 moves a note aside, as neighbouring pitches are only 4
      // pixels apart and their heads would overlap.
      if (f == 0)
        screen.put(v == 2 ? x + 8 : x, y0, g, PreviewOr);
      else
        screen.put(v == 2 ? x - 7 : x, y0 + 25, g, PreviewOr);
    } else if (s.kind <= 20) {
      screen.put(x, y0 + 9, cut("rest." + std::to_string(s.kind)), PreviewOr);
    } else if (s.kind == 21) {
      screen.put(x, f ? y0 + 25 : y0 - 2, cut("tie." + std::to_string(f)), PreviewOr);
    } else if (s.kind == 22 || s.kind == 23) {
      // Bar lines ignore the position and start at t + 48, the top treble line.
      screen.put(x + 18, t + 48, cut("bar." + std::to_string(s.kind)), PreviewOr);
    } else if (s.kind == 31) {
      // Here position is the key number: odd keys start at t + 38, even ones at t + 46, and 0
      // draws nothing. The bass copy is 56 lower although the staves are 48 apart, which places it
      // one staff line further down.
      const Image g = cut("key." + std::to_string(s.position));
      if (s.position % 2)
        screen.put(x, t + 38, g, PreviewOr), screen.put(x, t + 94, g, PreviewOr);
      else if (s.position)
        screen.put(x, t + 46, g, PreviewOr), screen.put(x, t + 102, g, PreviewOr);
      // Leaves before the marks and ledger lines, which would take the key number for a pitch: key
      // 14 would get a ledger line at t + 88.
      return;
    }
    static const char* accidentals[] = {"", ".flat", ".sharp", ".natural"};
    static const char* octaves[] = {"", ".up", ".down"};
    // One picture holds both marks: accidental 2 with octave 1 gives "mod.sharp.up", octave 1
    // alone gives "mod.up".
    if (s.accidental || s.octave) {
      std::string name = std::string("mod") + accidentals[s.accidental] + octaves[s.octave];
      const Image m = cut(name);
      if (f == 1 && v == 2)
        screen.put(x - 1, y0 + 20, m, PreviewOr);
      else
        screen.put(x, y0 + 22, m, PreviewOr);
    }
    // Only a variant 0 note shows the mark, so the shifted or secondary notes of a chord do not
    // repeat it.
    if (s.triplet && v == 0) screen.put(f ? x - 5 : x + 3, f ? y0 + 44 : y0, triplet, PreviewOr);
    ledgerLines(s.position, c, r);
  }

  // The copy wipes the column, staff lines included, before its symbols are added, so a column can
  // be redrawn at any time. Symbols may be listed in any column order, because the whole list is
  // searched.
  void column(int j, const std::vector<Symbol>& symbols) {
    const int x = 48 + 24 * (j % 24), t = 16 + 176 * (j / 24);
    screen.put(x, t, cut("column.empty"), PreviewCopy);
    for (const Symbol& s : symbols)
      if (s.column == j) symbol(s);
  }

  // Adds the five possible ledger line rows to the cursor picture in colour 4, which every scheme
  // shows like 7. Under XOR an empty pixel becomes 4, while an existing ledger line becomes 7 ^ 4
  // = 3 and stays distinguishable.
  void cursor(int j) {
    Image image = cut("column.cursor");
    for (int y : {32, 40, 88, 136, 144})
      for (int x = 3; x <= 20; ++x) image.colours[size_t(y) * image.width + x] = 4;
    screen.put(48 + 24 * (j % 24), 16 + 176 * (j / 24), image, PreviewXor);
  }
};

// A page that holds every kind of symbol in both forms, with modifiers,
// chords, seconds, ledger lines and the extremes of the staff.
std::vector<Symbol> samplePage() {
  std::vector<Symbol> s;
  // Values follow the order of Symbol: {5, 9, 24, 0, 1, 2, 2} is column 5, kind 9, position 24,
  // variant 0, stem down, sharp, octave down.
  auto add = [&](Symbol x) { s.push_back(x); };
  // Upper row: stems up in the treble, stems down in the bass.
  add({0, 31, 13});
  add({1, 1, 14}), add({1, 1, 28, 0, 1});
  add({2, 3, 12}), add({2, 3, 10, 1}), add({2, 3, 7, 1}), add({2, 3, 21, 0, 1});
  add({3, 7, 8}), add({3, 7, 10, 1}), add({3, 7, 12, 1}), add({3, 7, 20, 0, 1});
  // Positions 10 and 9 are a second, so the upper note takes variant 2 and moves aside.
  add({4, 5, 10}), add({4, 5, 9, 2}), add({4, 9, 22, 0, 1});
  add({5, 3, 6, 0, 0, 2}), add({5, 9, 24, 0, 1, 2, 2});
  add({6, 2, 9, 0, 0, 1}), add({6, 10, 26, 0, 1});
  add({7, 1, 4, 0, 0, 3}), add({7, 2, 17, 0, 1});
  add({8, 4, 11}), add({8, 4, 19, 0, 1});
  add({9, 7, 8, 0, 0, 0, 0, 1}), add({9, 6, 18, 0, 1, 1});
  add({10, 7, 7, 0, 0, 0, 0, 1}), add({10, 8, 23, 0, 1, 3});
  add({11, 7, 6, 0, 0, 0, 0, 1}), add({11, 10, 27, 0, 1});
  // A bar line's position still reaches ledgerLines(); 22 matches none of its cases, so no stray
  // line appears.
  add({12, 22, 22});
  add({13, 9, 3, 0, 0, 0, 1}), add({13, 15, 20});
  add({14, 8, 2, 0, 0, 2, 1}), add({14, 17, 20});
  add({15, 10, 0}), add({15, 19, 20});
  add({16, 6, 1}), add({16, 20, 20});
  add({17, 21, 1}), add({17, 21, 21, 0, 1});
  add({18, 5, 1, 0, 0, 1, 2}), add({18, 3, 21, 0, 1});
  add({19, 15, 8}), add({19, 11, 18});
  add({20, 17, 8}), add({20, 13, 20});
  add({21, 11, 6}), add({21, 12, 20});
  add({22, 13, 8}), add({22, 14, 20});
  add({23, 23, 23});
  // Lower row: stems down in the treble, stems up in the bass.
  add({24, 31, 14});
  add({25, 1, 7, 0, 1}), add({25, 1, 16});
  add({26, 2, 8, 0, 1}), add({26, 3, 18});
  add({27, 3, 6, 0, 1, 2}), add({27, 5, 20}), add({27, 5, 21, 2});
  add({28, 4, 9, 0, 1}), add({28, 7, 22, 0, 0, 0, 0, 1});
  add({29, 5, 8, 0, 1, 0, 0, 1}), add({29, 7, 21, 0, 0, 0, 0, 1});
  add({30, 6, 5, 0, 1}), add({30, 7, 20, 0, 0, 0, 0, 1});
  add({31, 7, 4, 0, 1, 3, 2}), add({31, 9, 19, 0, 0, 1});
  add({32, 8, 7, 0, 1}), add({32, 10, 18});
  add({33, 9, 2, 0, 1}), add({33, 8, 24, 0, 0, 2, 2});
  add({34, 10, 1, 0, 1}), add({34, 6, 26});
  // A stem-down second with a flat on the shifted note, which takes the separate modifier
  // placement in symbol().
  add({35, 5, 9, 0, 1}), add({35, 5, 10, 2, 1, 1}), add({35, 9, 28});
  add({36, 21, 9, 0, 1}), add({36, 21, 28});
  add({37, 5, 9, 0, 1}), add({37, 1, 28});
  add({38, 22, 22});
  add({39, 12, 8}), add({39, 16, 20});
  add({40, 14, 8}), add({40, 18, 20});
  add({41, 20, 8}), add({41, 19, 18});
  add({42, 7, 10, 0, 1}), add({42, 7, 8, 1, 1}), add({42, 7, 6, 1, 1});
  add({43, 7, 12, 0, 0, 0, 1}), add({43, 7, 11, 2, 0, 0, 2});
  add({44, 5, 13, 0, 1, 0, 2, 1}), add({44, 5, 14, 2, 1, 1, 0});
  add({45, 31, 2});
  add({46, 31, 1});
  add({47, 23, 23});
  return s;
}

// The symbols of one page of a song file, read as a stream of numbers the
// way the editor reads it: tempo, channel, voice, then code and place of
// eight slots a step in hexadecimal.
bool songPage(const std::string& path, int page, std::vector<Symbol>& symbols) {
  // The three header numbers are decimal and must all be present; their values are not used. The
  // hex setting stays on the stream for all pairs after them.
  std::ifstream in(path);
  if (!in) return false;
  int header[3];
  for (int& h : header)
    if (!(in >> h)) return false;
  unsigned code = 0, place = 0;
  for (int step = 0; in >> std::hex >> code >> place; ++step) {
    // Empty slots count as steps too, which keeps later symbols in their columns. For page 1, step
    // 384 gives 384 / 8 - 48 = column 0.
    const int column = step / 8 - 48 * page;
    if (code == 0 || column < 0 || column > 47) continue;
    // Code 1603 is kind 3, sharp, octave up, triplet; place 8c is position 12, variant 0, stem
    // down.
    Symbol s{column,          int(code & 31),       int(place & 31),       int((place >> 5) & 3),
             int(place >> 7), int((code >> 8) & 3), int((code >> 10) & 3), int((code >> 12) & 1)};
    symbols.push_back(s);
  }
  // Reading stops at the end or at the first pair that does not parse, and what was read so far is
  // kept.
  return true;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// The decoder's result is not looked at; the callers pass only the literals in main().
std::u32string u32(const char* utf8) {
  std::u32string out;
  decodeUtf8(utf8, out);
  return out;
}

}  // namespace

// Exit status 2 means a wrong command line, 1 a file that could not be read or written.
int main(int argc, char** argv) {
  std::string font = TAVRI_UNIFONT;
  // A negative crop width or height makes enlarge() go to the picture's edge.
  int scheme = 0, scale = 2, cx = 0, cy = 0, cw = -1, ch = -1;
  bool down = false;
  std::string song;
  int page = 0;
  std::vector<std::string> files;
  // The empty branches are deliberate: sscanf has already stored the value. One out of range fails
  // its condition and falls through to the unknown option message.
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--font=", 7) == 0)
      font = a + 7;
    else if (std::sscanf(a, "--scheme=%d", &scheme) == 1 && scheme >= 0 && scheme <= 2) {
    } else if (std::sscanf(a, "--scale=%d", &scale) == 1 && scale >= 1 && scale <= 16) {
    } else if (std::sscanf(a, "--crop=%d,%d,%d,%d", &cx, &cy, &cw, &ch) == 4) {
    } else if (std::strcmp(a, "--stems-down") == 0)
      down = true;
    else if (std::strncmp(a, "--song=", 7) == 0)
      song = a + 7;
    else if (std::sscanf(a, "--page=%d", &page) == 1 && page >= 0 && page < 40) {
    } else if (a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "tavri-glyphpreview: unknown option %s\n", a);
      return 2;
    } else
      files.push_back(a);
  }
  if (files.size() != 2) {
    std::fprintf(
        stderr,
        "usage: tavri-glyphpreview [--font=FILE.hex] [--scheme=0|1|2] [--scale=N]\n"
        "                          [--crop=X,Y,W,H] [--stems-down] [--song=SONG.SDT [--page=N]]\n"
        "                          SHEET.GDT OUT.png\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!readFile(files[0], bytes)) {
    std::fprintf(stderr, "tavri-glyphpreview: cannot read %s\n", files[0].c_str());
    return 1;
  }
  Font unifont;
  std::string error;
  if (!loadFont(font, unifont, error)) {
    std::fprintf(stderr, "tavri-glyphpreview: %s\n", error.c_str());
    return 1;
  }
  const Bitmap sheet = unpackSheet(bytes);
  Editor editor{sheet, {}, {}};
  editor.compose();
  if (down) editor.stemsDown();
  std::vector<Symbol> symbols;
  if (song.empty())
    symbols = samplePage();
  else if (!songPage(song, page, symbols)) {
    std::fprintf(stderr, "tavri-glyphpreview: cannot read the song %s\n", song.c_str());
    return 1;
  }
  // Left to right, because a stem-down triplet mark starts 5 pixels inside the column on the left,
  // whose later copy would cut it off.
  for (int j = 0; j < 48; ++j) editor.column(j, symbols);
  // Comes last, as redrawing the column would wipe it. Column 29 is the sixth of the lower row, at
  // x 168, y 192.
  editor.cursor(29);

  // From here on the picture is RGB: text goes over the finished colours, untouched by planes or
  // put modes, and is enlarged with the rest.
  RgbImage image = renderScreen(editor.screen, scheme);
  // The text layer's own colours: black text (code 30), white in scheme 1 (37).
  const Rgb text = scheme == 1 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  // Rows and columns count from 1 in cells of 8 by 16 pixels, so row 21, column 79 is x 624, y
  // 320.
  auto print = [&](int row, int col, const char* s) {
    drawText(image, unifont, 8 * (col - 1), 16 * (row - 1), u32(s), text);
  };
  print(1, 5, "120");
  print(1, 11, "CH= 1   音色  1");
  print(1, 31, "【  ＴＡＶＲＩ  】");
  print(1, 49, "                     消  終");
  print(1, 77, "< 1>");
  print(4, 79, "△");
  for (int r = 5; r <= 20; ++r) print(r, 79, "│");
  print(21, 79, "▽");

  if (!writePng(files[1], enlarge(image, scale, cx, cy, cw, ch), error)) {
    std::fprintf(stderr, "tavri-glyphpreview: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
