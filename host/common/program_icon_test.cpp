#include "host/common/program_icon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::drawProgramIcon;
using host::iconBaseSize;

std::vector<uint8_t> sheet() { return host::readGlyphSheet({TAVRI_SOURCE_DIR "/data"}); }

struct Pixel {
  int r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
Pixel at(const std::vector<uint8_t>& icon, int size, int x, int y) {
  const uint8_t* p = &icon[(size_t(y) * size + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(ProgramIcon, DrawnFromTheSheetOnARoundedSquare) {
  const std::vector<uint8_t> s = sheet();
  ASSERT_EQ(s.size(), 32000u);
  const std::vector<uint8_t> icon = drawProgramIcon(s, iconBaseSize);
  ASSERT_EQ(icon.size(), size_t(iconBaseSize) * iconBaseSize * 4);
  const Pixel clear{0, 0, 0, 0}, paper{0xDD, 0xCC, 0xAA, 255}, ink{0x2A, 0x20, 0x15, 255};
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {1, 2}}) {
    EXPECT_EQ(at(icon, 64, x, y), clear) << "corner " << x << "," << y;
  }
  EXPECT_EQ(at(icon, 64, 32, 0), ink) << "the border";
  EXPECT_EQ(at(icon, 64, 40, 20), paper) << "between two staff lines";
  EXPECT_EQ(at(icon, 64, 50, 16), ink) << "the top staff line";
  // The clef's pixels are the sheet's: on its row 70 the loop's left
  // stroke at x 484..486 and the open loop beside it (icon x = sheet x -
  // 477, y = sheet y - 32); a blank sheet gives the staff alone.
  EXPECT_EQ(at(icon, 64, 8, 38), ink);
  EXPECT_EQ(at(icon, 64, 11, 38), paper);
  const std::vector<uint8_t> blank = drawProgramIcon(std::vector<uint8_t>(32000, 0), iconBaseSize);
  EXPECT_EQ(at(blank, 64, 8, 38), paper);
  EXPECT_NE(blank, icon);
  // A short sheet draws what it holds and reads nothing beyond.
  EXPECT_EQ(drawProgramIcon(std::vector<uint8_t>(100, 0xFF), iconBaseSize).size(), icon.size());
}

TEST(ProgramIcon, OtherSizesFromThePictureAt64) {
  const std::vector<uint8_t> s = sheet();
  const std::vector<uint8_t> base = drawProgramIcon(s, 64);
  // Enlarged by whole factors: each pixel a square of the same pixel.
  for (int size : {128, 256}) {
    const std::vector<uint8_t> big = drawProgramIcon(s, size);
    const int f = size / 64;
    bool same = true;
    for (int y = 0; y < size && same; ++y) {
      for (int x = 0; x < size && same; ++x)
        same = at(big, size, x, y) == at(base, 64, x / f, y / f);
    }
    EXPECT_TRUE(same) << size;
  }
  // Reduced: the average of the pixels covered, the clear corners lending
  // no colour to the edge.
  const std::vector<uint8_t> half = drawProgramIcon(s, 32);
  for (auto [x, y] : {std::pair{10, 20}, {16, 16}, {0, 5}, {31, 31}}) {
    int alpha = 0;
    for (int k = 0; k < 4; ++k) alpha += at(base, 64, 2 * x + k % 2, 2 * y + k / 2).a;
    EXPECT_NEAR(at(half, 32, x, y).a, alpha / 4.0, 1) << x << "," << y;
  }
  EXPECT_EQ(at(half, 32, 0, 16).r, 0x2A) << "the border alone, half covered: ink, half clear";
  for (int size : {16, 22, 24, 48}) {
    const std::vector<uint8_t> icon = drawProgramIcon(s, size);
    EXPECT_EQ(at(icon, size, size / 2, size / 2).a, 255) << size;
    EXPECT_LT(at(icon, size, 0, 0).a, 32) << size << ": the rounded corner";
  }
}

}  // namespace
