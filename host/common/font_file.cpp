#include "host/common/font_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "host/common/output_file.hpp"
#include "machine/screen/screen.hpp"
#ifndef TAVRI_DATA_INSTALL_DIR
#include "host/common/install_paths.hpp"
#endif

namespace host {

namespace {

constexpr const char* cacheMagic = "TAVRI glyphs 2\n";

// The .hex file's identity as the cache records it: size and time.
bool sourceStamp(const std::string& hexPath, std::string& stamp) {
  struct stat st {};
  if (::stat(hexPath.c_str(), &st) != 0) return false;
  stamp = std::string(cacheMagic) + std::to_string(st.st_size) + " " +
          std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
  return true;
}

bool readWhole(const std::string& path, std::string& bytes) {
  // Opened at the end so that tellg gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(size_t(size));
  in.seekg(0);
  in.read(bytes.data(), size);
  return bool(in);
}

// Where the cache is installed (beside the data, as the program finds it
// from its own folder), then where the build left it.
std::vector<std::string> cachePaths() {
#ifdef TAVRI_DATA_INSTALL_DIR  // a host that names its data folder (the web page's)
  return {TAVRI_DATA_INSTALL_DIR "/unifont_jp.glyphs", TAVRI_FONT_CACHE};
#else
  return {installedDataFolder() + "/unifont_jp.glyphs", TAVRI_FONT_CACHE};
#endif
}

// The cache file mapped into memory for the program's life: the font is
// used where it lies, and only the pages of the glyphs drawn are read.
// A cache is replaced by a rename, never rewritten in place
// (writeFontCache), so the mapping keeps the file it was made of.
bool mapFontCache(const std::string& cachePath, const std::string& hexPath, pc98::Font& font) {
  std::string stamp;
  if (!sourceStamp(hexPath, stamp)) return false;
  const int fd = ::open(cachePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  void* mapped = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && size_t(st.st_size) > stamp.size()) {
    mapped = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  ::close(fd);
  if (mapped == MAP_FAILED) return false;
  const std::string_view bytes(static_cast<const char*>(mapped), size_t(st.st_size));
  if (bytes.substr(0, stamp.size()) == stamp && pc98::Font::view(bytes.substr(stamp.size()), font))
    return true;
  ::munmap(mapped, size_t(st.st_size));
  return false;
}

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
  // Beside, then renamed over: a program that has the old cache mapped
  // keeps reading the old file.
  return writeOutputFile(cachePath, std::vector<uint8_t>(bytes.begin(), bytes.end()), error);
}

bool readFontCache(const std::string& cachePath, const std::string& hexPath, pc98::Font& font) {
  std::string stamp, bytes;
  if (!sourceStamp(hexPath, stamp) || !readWhole(cachePath, bytes)) return false;
  // A file shorter than the stamp compares unequal too, which keeps the substr below in range.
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
    for (const std::string& cache : cachePaths()) {
      if (mapFontCache(cache, unifontJapanesePath, cached)) return cached;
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
