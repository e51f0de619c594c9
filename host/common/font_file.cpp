#include "host/common/font_file.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "machine/screen/screen.hpp"

namespace host {

namespace {

constexpr const char* cacheMagic = "TAVRI glyphs 1\n";

// The .hex file's identity as the cache records it: size and time.
bool sourceStamp(const std::string& hexPath, std::string& stamp) {
  struct stat st {};
  if (::stat(hexPath.c_str(), &st) != 0) return false;
  stamp = std::string(cacheMagic) + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
          std::to_string(st.st_mtim.tv_nsec) + "\n";
  return true;
}

bool readWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(size_t(size));
  in.seekg(0);
  in.read(bytes.data(), size);
  return bool(in);
}

// Where the build left the cache, then where it is installed.
const char* const cachePaths[] = {TAVRI_DATA_INSTALL_DIR "/unifont_jp.glyphs", TAVRI_FONT_CACHE};

}  // namespace

bool writeFontCache(const std::string& hexPath, const std::string& cachePath, std::string& error,
                    bool shownOnly) {
  std::string stamp, text;
  if (!sourceStamp(hexPath, stamp) || !readWhole(hexPath, text) || text.empty()) {
    error = "cannot read the font " + hexPath;
    return false;
  }
  const pc98::Font font = pc98::Font::fromHex(text);
  const std::string bytes =
      stamp + (shownOnly ? font.only(pc98::shownCharacters()) : font).toBytes();
  std::ofstream out(cachePath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write " + cachePath;
    return false;
  }
  return true;
}

bool readFontCache(const std::string& cachePath, const std::string& hexPath, pc98::Font& font) {
  std::string stamp, bytes;
  if (!sourceStamp(hexPath, stamp) || !readWhole(cachePath, bytes)) return false;
  if (bytes.compare(0, stamp.size(), stamp) != 0) return false;
  return pc98::Font::fromBytes(std::string_view(bytes).substr(stamp.size()), font);
}

bool readFontCacheAlone(const std::string& cachePath, pc98::Font& font) {
  std::string bytes;
  const std::string_view magic = cacheMagic;
  if (!readWhole(cachePath, bytes) || bytes.compare(0, magic.size(), magic) != 0) return false;
  const size_t stampEnd = bytes.find('\n', magic.size());  // the line naming the .hex file
  if (stampEnd == std::string::npos) return false;
  return pc98::Font::fromBytes(std::string_view(bytes).substr(stampEnd + 1), font);
}

const pc98::Font& textFont() {
  static const pc98::Font font = [] {
    pc98::Font cached;
    for (const char* cache : cachePaths) {
      if (readFontCache(cache, unifontJapanesePath, cached)) return cached;
    }
    std::string text;
    if (!readWhole(unifontJapanesePath, text) || text.empty()) {
      std::fprintf(stderr,
                   "tavri: cannot read the font %s (Debian package unifont): text is not drawn\n",
                   unifontJapanesePath);
      return pc98::Font();
    }
    return pc98::Font::fromHex(text);
  }();
  return font;
}

}  // namespace host
