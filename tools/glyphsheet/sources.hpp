// The picture sources of the glyph sheet and the sheet built from them.
//
// A source file holds pictures drawn as text, each placed into one or more
// rectangles of the layout, lettering taken from a Unifont file, and
// copies of one part of the sheet into another:
//
//   // a comment
//   picture quarter note, stem up        starts a picture (the name is for messages)
//   to note.5.0.0 +7+6                   a rectangle and the offset inside it
//   to note.5.0.1 +7+6                   ... as many as needed
//   ........#                            rows: '#' drawn, '.' clear, all one width;
//   ####....#                            a blank line ends the picture
//
//   text header.load +0+0 読込           Unifont glyphs, top left at the offset;
//   text header.save +0+0 gap -1 保存    "gap N" widens (or narrows) each advance;
//   text header.play +9+0 knockout 演奏  "knockout" clears the glyphs' pixels
//   copy note.5.0.0 +0+5 24x30 to palette.cell.5 +0+0
//
// Pictures and lettering are drawn over each other; copies run afterwards,
// in order, and are drawn over what stands at their destination. Nothing
// may reach outside the rectangle it is placed in.
#pragma once

#include <string>
#include <vector>

#include "tools/glyphsheet/bitmap.hpp"
#include "tools/glyphsheet/layout.hpp"
#include "tools/glyphsheet/unifont.hpp"

namespace glyphsheet {

struct Placement {
  const SheetRect* rect = nullptr;
  int dx = 0, dy = 0;  // offset of the picture's top left inside the rectangle
};

struct SourcePicture {
  std::string name;
  std::string where;  // "file:line" of the picture line
  Bitmap bits;
  std::vector<Placement> placements;
};

struct SourceText {
  std::string where;
  Placement at;
  int gap = 0;            // added to each glyph's advance
  bool knockout = false;  // clear the glyphs' pixels instead of drawing them
  std::u32string text;
};

struct SourceCopy {
  std::string where;
  Placement from;
  int width = 0, height = 0;
  Placement to;
};

struct SheetSources {
  std::vector<SourcePicture> pictures;
  std::vector<SourceText> texts;
  std::vector<SourceCopy> copies;
};

// Adds the contents of one source file (its text given) to sources; false
// with a "file:line: ..." message at the first fault.
bool parseSources(const std::string& fileName, const std::string& text, SheetSources& sources,
                  std::string& error);

// Draws the sheet. The font is needed only when there is lettering.
bool buildSheet(const SheetSources& sources, const Font* font, Bitmap& sheet, std::string& error);

// Reads every *.txt file of a folder, in name order, and builds the sheet.
bool buildSheetFromFolder(const std::string& folder, const std::string& fontPath, Bitmap& sheet,
                          std::string& error);

}  // namespace glyphsheet
