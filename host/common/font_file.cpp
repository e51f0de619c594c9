#include "host/common/font_file.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace host {

const pc98::Font& textFont() {
  static const pc98::Font font = [] {
    std::ifstream in(unifontJapanesePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) {
      std::fprintf(stderr,
                   "tavri: cannot read the font %s (Debian package unifont): text is not drawn\n",
                   unifontJapanesePath);
      return pc98::Font();
    }
    return pc98::Font::fromHex(text.str());
  }();
  return font;
}

}  // namespace host
