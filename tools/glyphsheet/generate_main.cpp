// tavri-glyphsheet: draws the glyph sheet from its picture sources.
//   tavri-glyphsheet [--font=FILE.hex] SOURCES OUT.GDT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/glyphsheet/bitmap.hpp"
#include "tools/glyphsheet/sources.hpp"

#ifndef TAVRI_UNIFONT
#define TAVRI_UNIFONT "/usr/share/unifont/unifont_jp.hex"
#endif

int main(int argc, char** argv) {
  std::string font = TAVRI_UNIFONT;
  int first = 1;
  // The option is recognised only as the first argument; first is then the index of SOURCES.
  if (argc > 1 && std::strncmp(argv[1], "--font=", 7) == 0) {
    font = argv[1] + 7;
    first = 2;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: tavri-glyphsheet [--font=FILE.hex] SOURCES OUT.GDT\n");
    return 2;
  }
  glyphsheet::Bitmap sheet;
  std::string error;
  if (!glyphsheet::buildSheetFromFolder(argv[first], font, sheet, error)) {
    std::fprintf(stderr, "tavri-glyphsheet: %s\n", error.c_str());
    return 1;
  }
  const auto bytes = glyphsheet::packSheet(sheet);
  const std::string out = argv[first + 1];
  // The sheet goes to a second file that is renamed at the end, so a failed write leaves an
  // earlier OUT.GDT untouched.
  const std::string temporary = out + ".new";
  {
    std::ofstream file(temporary, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A file that did not open is caught here too, as the stream keeps its failed state through
    // write and flush.
    if (!file.flush()) {
      std::fprintf(stderr, "tavri-glyphsheet: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  // By now the inner block has ended and closed the stream, so the complete file is renamed.
  if (std::rename(temporary.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "tavri-glyphsheet: cannot replace %s\n", out.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
