#include <algorithm>
#include <cstring>
#include <vector>

#include "base/hardware.hpp"
#include "display/graphics.hpp"
#include "display/raster.hpp"
#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"

namespace fuzzing {

// The sheet lands in the three colour planes of page 1, byte for byte as
// far as the file goes, and the fourth plane is untouched.
void glyphSheetTarget(const uint8_t* data, size_t size) {
  fuzzMachine();
  putFile(GlyphSheet, data, size);
  selectDrawingPage(1);
  uint8_t* fourth = machine->plane(pc98::PlaneFourth);
  std::memset(fourth, 0x5A, pc98::planeBytes);
  loadGlyphSheet(GlyphSheet);
  static const std::vector<uint8_t> set(glyphSheetBytes, 0xFF);
  static const std::vector<uint8_t> kept(pc98::planeBytes, 0x5A);
  const size_t loaded = std::min<size_t>(size, glyphSheetBytes);
  for (int plane : {pc98::PlaneBlue, pc98::PlaneRed, pc98::PlaneGreen}) {
    const uint8_t* p = machine->plane(plane);
    check(std::memcmp(p, data, loaded) == 0, "the sheet's bytes are the plane's");
    check(std::memcmp(p + loaded, set.data(), glyphSheetBytes - loaded) == 0,
          "the plane beyond a short sheet is set");
  }
  check(std::memcmp(fourth, kept.data(), pc98::planeBytes) == 0,
        "the fourth plane keeps what it held");
  selectDrawingPage(0);
}

}  // namespace fuzzing
