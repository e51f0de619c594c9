// The text layer's font: GNU Unifont's Japanese forms from the Debian
// package unifont, read once per process.
//
// Parsing the whole .hex text takes longer than the rest of a start, so
// the build makes a cache of its glyphs (tavri-font-cache), installed
// beside the program's data. The cache names the size and the time of the
// .hex file it was made from, and is used only while they still hold;
// otherwise (the package updated, no cache) the .hex file is read itself.
#pragma once

#include <string>

#include "machine/screen/font.hpp"

namespace host {

constexpr const char* unifontJapanesePath = "/usr/share/unifont/unifont_jp.hex";

// The font; empty (text not drawn) with one warning on standard error when
// the file cannot be read.
const pc98::Font& textFont();

// Writes the cache of the .hex file at hexPath; with `shownOnly`, of the
// characters the screen can show alone (the web page's smaller copy).
// false with a message when the font cannot be read or the cache not
// written.
bool writeFontCache(const std::string& hexPath, const std::string& cachePath, std::string& error,
                    bool shownOnly = false);
// The font from the cache, when the cache is whole and made from the .hex
// file as it is now; false otherwise.
bool readFontCache(const std::string& cachePath, const std::string& hexPath, pc98::Font& font);
// The font from a cache alone, whatever .hex file it was made from (the web
// page carries the cache without the font); false when it is no whole cache.
bool readFontCacheAlone(const std::string& cachePath, pc98::Font& font);

}  // namespace host
