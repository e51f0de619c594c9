// tavri-font-cache HEX OUT [--shown]: writes the cache of the text layer's
// font (font_file.hpp), at build time; with --shown, of the characters the
// screen can show alone (the web page's copy). When the font cannot be
// read, says so and writes an empty file, which is no cache: the program
// then reads the .hex file itself.
#include <cstdio>
#include <fstream>
#include <string>

#include "host/common/font_file.hpp"

int main(int argc, char** argv) {
  const bool shown = argc == 4 && std::string(argv[3]) == "--shown";
  if (argc != 3 && !shown) {
    std::fprintf(stderr, "usage: tavri-font-cache HEX OUT [--shown]\n");
    return 2;
  }
  std::string error;
  if (!host::writeFontCache(argv[1], argv[2], error, shown)) {
    std::fprintf(stderr, "tavri-font-cache: %s; the program will read the font itself\n",
                 error.c_str());
    std::ofstream empty(argv[2], std::ios::trunc);
    return empty ? 0 : 1;
  }
  return 0;
}
