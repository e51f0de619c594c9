// tavri-font-cache HEX OUT: writes the cache of the text layer's font
// (font_file.hpp), at build time. When the font cannot be read, says so
// and writes an empty file, which is no cache: the program then reads the
// .hex file itself.
#include <cstdio>
#include <fstream>
#include <string>

#include "host/common/font_file.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tavri-font-cache HEX OUT\n");
    return 2;
  }
  std::string error;
  if (!host::writeFontCache(argv[1], argv[2], error)) {
    std::fprintf(stderr, "tavri-font-cache: %s; the program will read the font itself\n", error.c_str());
    std::ofstream empty(argv[2], std::ios::trunc);
    return empty ? 0 : 1;
  }
  return 0;
}
