// The program's icon, drawn from its own glyph sheet: a treble clef and
// two notes on a staff, in the editor's ink on its cream paper, on a
// rounded square. The picture is made at 64 x 64, the sheet's pixels one
// to one; other sizes are that picture enlarged by whole factors (sharp,
// as the editor's screen is) or reduced by averaging.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr int iconBaseSize = 64;

// size x size pixels, four bytes each: red, green, blue, alpha; rows from
// the top. A sheet shorter than its 32,000 bytes gives what it holds.
std::vector<uint8_t> drawProgramIcon(const std::vector<uint8_t>& sheet, int size);

// The glyph sheet's bytes from the first of the folders that has
// TAVRI.GDT; empty when none has.
std::vector<uint8_t> readGlyphSheet(const std::vector<std::string>& folders);

}  // namespace host
