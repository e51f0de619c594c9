// tavri-icon TAVRI.GDT FOLDER SIZE...: the program's icon at each size as
// FOLDER/SIZExSIZE/apps/tavri.png (the hicolor theme's layout), for the
// install.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/common/program_icon.hpp"

namespace {

// Makes each leading part of the path in turn: "a/b/c" gives "a", "a/b", "a/b/c". The search
// starts at 1 so that the leading slash of an absolute path yields no empty part. Results of mkdir
// are ignored because it also fails on a folder that exists; the stat at the end decides.
bool makeFolder(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    mkdir(part.c_str(), 0777);
    // Must leave before the loop's step, where npos + 1 would wrap to 0 and start the search
    // again.
    if (slash == std::string::npos) break;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tavri-icon TAVRI.GDT FOLDER SIZE...\n");
    return 2;
  }
  const std::string sheetPath = argv[1];
  const size_t slash = sheetPath.rfind('/');
  const std::string sheetFolder = slash == std::string::npos ? "." : sheetPath.substr(0, slash);
  const std::vector<uint8_t> sheet = host::readGlyphSheet({sheetFolder});
  if (sheet.size() < 32000) {
    std::fprintf(stderr, "tavri-icon: %s is no whole glyph sheet\n", argv[1]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    // Text that is no number reads as 0 and is refused by the range check. Icons of earlier sizes
    // are already written by then.
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "tavri-icon: no icon size %s\n", argv[i]);
      return 2;
    }
    const std::string s = std::to_string(size);
    const std::string folder = std::string(argv[2]) + "/" + s + "x" + s + "/apps";
    if (!makeFolder(folder)) {
      std::fprintf(stderr, "tavri-icon: cannot make %s\n", folder.c_str());
      return 1;
    }
    const std::vector<uint8_t> rgba = host::drawProgramIcon(sheet, size);
    // libpng's simplified interface needs the structure zeroed and its version set before the
    // write. The row stride of 0 passed below means rows without padding, 4 * size bytes each.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    const std::string path = folder + "/tavri.png";
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
      std::fprintf(stderr, "tavri-icon: cannot write %s: %s\n", path.c_str(), image.message);
      return 1;
    }
  }
  return 0;
}
