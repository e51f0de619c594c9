/*
 * Turns text descriptions into the glyph sheet. The Parser reads a file line by line and collects
 * pictures, lettering and copies in SheetSources; the sources of a whole folder are gathered
 * before buildSheet() draws them. It draws all pictures first, then the lettering, then the
 * copies, so a copy can take up anything drawn before it. Failures return false with a message,
 * mostly naming the source file and line.
 */
#include "tools/glyphsheet/sources.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace glyphsheet {
namespace {

// An empty line is not a row; it ends a picture instead.
bool isRow(const std::string& line) {
  return !line.empty() && line.find_first_not_of(".#") == std::string::npos;
}

// Matches whole words only, so "to" does not accept a line that begins with "top".
bool startsWith(const std::string& s, const char* word) {
  const size_t n = std::char_traits<char>::length(word);
  return s.compare(0, n, word) == 0 && (s.size() == n || s[n] == ' ');
}

// "+X+Y" with X, Y >= 0.
bool parseOffset(const std::string& s, int& x, int& y) {
  // Catches anything after the numbers: "+3+4x" yields three conversions instead of two and is
  // refused.
  char tail = 0;
  return std::sscanf(s.c_str(), "+%d+%d%c", &x, &y, &tail) == 2 && x >= 0 && y >= 0;
}

bool parseSize(const std::string& s, int& w, int& h) {
  char tail = 0;
  return std::sscanf(s.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w > 0 && h > 0;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string describe(const Placement& p, int w, int h) {
  return std::to_string(w) + "x" + std::to_string(h) + " at +" + std::to_string(p.dx) + "+" +
         std::to_string(p.dy) + " of " + p.rect->name + " (" + std::to_string(p.rect->width()) +
         "x" + std::to_string(p.rect->height()) + ")";
}

// Tests only the right and bottom edges; parseOffset() has already refused negative offsets.
bool fits(const Placement& p, int w, int h) {
  return p.dx + w <= p.rect->width() && p.dy + h <= p.rect->height();
}

// Keeps at most one picture open between lines. Its size is known only after its last row, so it
// is checked and stored when something closes it: a blank line, another picture, text or copy
// line, or finish().
class Parser {
 public:
  Parser(const std::string& fileName, SheetSources& sources, std::string& error)
      : file_(fileName), sources_(sources), error_(error) {}

  bool line(int number, std::string text) {
    // Also removes the carriage return of files with CR LF line ends, which would otherwise spoil
    // rows and names.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
      text.pop_back();
    where_ = file_ + ":" + std::to_string(number);
    if (text.empty()) return endPicture();
    // Unlike a blank line, a comment leaves the picture open and may stand between its rows.
    if (text.compare(0, 2, "//") == 0) return true;
    if (isRow(text)) return row(text);
    // The open picture is closed first, and if that fails the new line is not looked at.
    if (startsWith(text, "picture")) return endPicture() && beginPicture(text);
    if (startsWith(text, "to")) return placement(text);
    if (startsWith(text, "text")) return endPicture() && lettering(text);
    if (startsWith(text, "copy")) return endPicture() && copy(text);
    return fail("not a picture row or a known line: " + text);
  }

  // Stores a picture whose rows run to the end of the file without a blank line.
  bool finish() { return endPicture(); }

 private:
  bool fail(const std::string& message) {
    error_ = where_ + ": " + message;
    return false;
  }

  bool rect(const std::string& name, const SheetRect*& out) {
    out = findSheetRect(name);
    return out || fail("no rectangle is named " + name);
  }

  bool beginPicture(const std::string& text) {
    picture_ = SourcePicture{};
    // Skips "picture " (8 characters); the rest of the line is the name, spaces included, and may
    // be empty.
    picture_.name = text.size() > 8 ? text.substr(8) : "";
    picture_.where = where_;
    open_ = true;
    rows_.clear();
    return true;
  }

  // May be repeated before the rows to put one picture in several rectangles.
  bool placement(const std::string& text) {
    if (!open_) return fail("'to' outside a picture");
    if (!rows_.empty()) return fail("'to' lines come before the rows");
    const auto w = words(text);
    Placement p;
    // rect() leaves its own message for an unknown name. An empty error therefore means the word
    // count was wrong; this relies on parseSources() clearing the error first.
    if (w.size() < 2 || w.size() > 3 || !rect(w[1], p.rect))
      return error_.empty() ? fail("expected: to RECT [+X+Y]") : false;
    if (w.size() == 3 && !parseOffset(w[2], p.dx, p.dy)) return fail("bad offset " + w[2]);
    picture_.placements.push_back(p);
    return true;
  }

  bool row(const std::string& text) {
    if (!open_) return fail("a picture row outside a picture");
    if (picture_.placements.empty()) return fail("a picture needs a 'to' line before its rows");
    // The first row sets the width for all the others.
    if (!rows_.empty() && text.size() != rows_.front().size())
      return fail("row is " + std::to_string(text.size()) + " wide, the picture " +
                  std::to_string(rows_.front().size()));
    rows_.push_back(text);
    return true;
  }

  // Does nothing when no picture is open, so it can be called before any other kind of line.
  bool endPicture() {
    if (!open_) return true;
    open_ = false;
    if (rows_.empty()) return fail("picture '" + picture_.name + "' has no rows");
    const int w = int(rows_.front().size()), h = int(rows_.size());
    picture_.bits = Bitmap(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) picture_.bits.set(x, y, rows_[y][x] == '#');
    // Checked here rather than at the 'to' lines, as the size was not known there.
    for (const Placement& p : picture_.placements)
      if (!fits(p, w, h)) {
        // Names the line where the picture began, since where_ has moved on to the line that
        // closed it.
        error_ = picture_.where + ": picture '" + picture_.name + "' " + describe(p, w, h) +
                 " does not fit";
        return false;
      }
    sources_.pictures.push_back(std::move(picture_));
    return true;
  }

  bool lettering(const std::string& text) {
    const auto w = words(text);
    SourceText t;
    t.where = where_;
    // Index of the first word not yet taken: 3 without options, 5 after "gap N", one more after
    // "knockout". The size checks keep w[next] valid at every step.
    size_t next = 3;
    if (w.size() < 4 || !rect(w[1], t.at.rect))
      return error_.empty() ? fail("expected: text RECT +X+Y [gap N] [knockout] TEXT") : false;
    if (!parseOffset(w[2], t.at.dx, t.at.dy)) return fail("bad offset " + w[2]);
    if (w[next] == "gap") {
      char tail = 0;
      if (w.size() < next + 3 || std::sscanf(w[next + 1].c_str(), "%d%c", &t.gap, &tail) != 1)
        return fail("expected: gap N TEXT");
      next += 2;
    }
    if (w[next] == "knockout") {
      if (w.size() < next + 2) return fail("expected: knockout TEXT");
      t.knockout = true;
      next += 1;
    }
    // The text is the rest of the line after the words taken.
    size_t pos = 0;
    // Finds each taken word in the original line instead of joining the split words, so that
    // several spaces inside the lettering survive.
    for (size_t i = 0; i < next; ++i) pos = text.find(w[i], pos) + w[i].size();
    const std::string rest = text.substr(text.find_first_not_of(' ', pos));
    if (!decodeUtf8(rest, t.text)) return fail("the text is not UTF-8");
    sources_.texts.push_back(std::move(t));
    return true;
  }

  bool copy(const std::string& text) {
    const auto w = words(text);
    SourceCopy c;
    c.where = where_;
    if (w.size() != 7 || w[4] != "to") return fail("expected: copy RECT +X+Y WxH to RECT +X+Y");
    // No message is added, as rect() has already set one.
    if (!rect(w[1], c.from.rect) || !rect(w[5], c.to.rect)) return false;
    if (!parseOffset(w[2], c.from.dx, c.from.dy)) return fail("bad offset " + w[2]);
    if (!parseOffset(w[6], c.to.dx, c.to.dy)) return fail("bad offset " + w[6]);
    if (!parseSize(w[3], c.width, c.height)) return fail("bad size " + w[3]);
    if (!fits(c.from, c.width, c.height))
      return fail("copy source " + describe(c.from, c.width, c.height) + " does not fit");
    if (!fits(c.to, c.width, c.height))
      return fail("copy destination " + describe(c.to, c.width, c.height) + " does not fit");
    sources_.copies.push_back(c);
    return true;
  }

  std::string file_;
  SheetSources& sources_;
  std::string& error_;
  std::string where_;
  SourcePicture picture_;
  std::vector<std::string> rows_;
  bool open_ = false;
};

}  // namespace

// Adds to the sources already collected, so it can be called once for each file; stops at the
// first error.
bool parseSources(const std::string& fileName, const std::string& text, SheetSources& sources,
                  std::string& error) {
  error.clear();
  Parser parser(fileName, sources, error);
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);)
    if (!parser.line(++number, line)) return false;
  return parser.finish();
}

bool buildSheet(const SheetSources& sources, const Font* font, Bitmap& sheet, std::string& error) {
  sheet = Bitmap(sheetWidth, sheetHeight);
  // Only ink is set, so pictures sharing a place add up and blank pixels erase nothing.
  for (const SourcePicture& p : sources.pictures)
    for (const Placement& at : p.placements)
      for (int y = 0; y < p.bits.height; ++y)
        for (int x = 0; x < p.bits.width; ++x)
          if (p.bits.get(x, y)) sheet.set(at.rect->x1 + at.dx + x, at.rect->y1 + at.dy + y);

  for (const SourceText& t : sources.texts) {
    if (!font) {
      error = t.where + ": lettering needs the font";
      return false;
    }
    // Text starts at the offset inside its rectangle, and this left edge moves on after each
    // glyph.
    int left = t.at.rect->x1 + t.at.dx;
    const int top = t.at.rect->y1 + t.at.dy;
    for (char32_t c : t.text) {
      const FontGlyph* g = font->find(c);
      if (!g) {
        error = t.where + ": the font has no glyph U+" + [&] {
          char hex[16];
          std::snprintf(hex, sizeof hex, "%04X", unsigned(c));
          return std::string(hex);
        }();
        return false;
      }
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < g->width; ++x) {
          if (!g->get(x, y)) continue;
          // Tested for inked pixels only: a glyph's blank margin may lie outside the rectangle,
          // its ink may not.
          if (!t.at.rect->contains(left + x, top + y)) {
            error = t.where + ": the lettering reaches outside " + t.at.rect->name;
            return false;
          }
          // Knockout clears pixels instead of setting them, so it shows only where a picture has
          // already put ink.
          sheet.set(left + x, top + y, !t.knockout);
        }
      // An 8 wide glyph with gap 2 moves the next one by 10 pixels.
      left += g->width + t.gap;
    }
  }

  for (const SourceCopy& c : sources.copies) {
    const int sx = c.from.rect->x1 + c.from.dx, sy = c.from.rect->y1 + c.from.dy;
    const int dx = c.to.rect->x1 + c.to.dx, dy = c.to.rect->y1 + c.to.dy;
    // The part is read out completely before anything is written, so source and destination may
    // overlap. Copies run in order, and a later one sees the result of an earlier one.
    Bitmap part(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) part.set(x, y, sheet.get(sx + x, sy + y));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (part.get(x, y)) sheet.set(dx + x, dy + y);
  }
  return true;
}

bool buildSheetFromFolder(const std::string& folder, const std::string& fontPath, Bitmap& sheet,
                          std::string& error) {
  namespace fs = std::filesystem;
  // With an error code the iterator reports a folder it cannot open through ec and the loop runs
  // zero times, instead of throwing.
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".txt")
      files.push_back(entry.path());
  if (ec) {
    error = folder + ": " + ec.message();
    return false;
  }
  if (files.empty()) {
    error = folder + ": no picture sources (*.txt)";
    return false;
  }
  // Directory order is unspecified. Sorting makes the result repeatable, as knockouts and copies
  // depend on what was drawn before them.
  std::sort(files.begin(), files.end());
  SheetSources sources;
  for (const fs::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
      error = path.string() + ": cannot read";
      return false;
    }
    if (!parseSources(path.filename().string(), text.str(), sources, error)) return false;
  }
  Font font;
  // The font is needed only for lettering, so sources without text build even where no font file
  // exists.
  if (!sources.texts.empty() && !loadFont(fontPath, font, error)) return false;
  return buildSheet(sources, sources.texts.empty() ? nullptr : &font, sheet, error);
}

}  // namespace glyphsheet
