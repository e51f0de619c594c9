// The text layer's font: GNU Unifont's Japanese forms from the Debian
// package unifont, read once per process.
#pragma once

#include "machine/screen/font.hpp"

namespace host {

constexpr const char* unifontJapanesePath = "/usr/share/unifont/unifont_jp.hex";

// The font; empty (text not drawn) with one warning on standard error when
// the file cannot be read.
const pc98::Font& textFont();

}  // namespace host
