// The graphics registers as the program's port writes leave them.
#include "machine/graphics/graphics.hpp"

#include <gtest/gtest.h>

#include "machine/machine.hpp"

namespace {

using pc98::Machine;

void outs(Machine& m, std::initializer_list<std::pair<uint16_t, uint8_t>> writes) {
  for (auto [port, value] : writes) m.out(port, value);
}

TEST(Graphics, DigitalPaletteTakesTwoEntriesAPort) {
  struct Case {
    const char* what;
    uint8_t ae, aa, ac, a8;  // written in this order
    uint32_t shown[8];       // 0xRRGGBB of indices 0-7
  } cases[] = {
      {"identity",
       0x04,
       0x15,
       0x26,
       0x37,
       {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF}},
      {"light on dark",
       0x07,
       0x15,
       0x26,
       0x37,
       {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0xFFFFFF, 0x00FFFF, 0xFFFF00, 0xFFFFFF}},
      {"dark on light",
       0x70,
       0x15,
       0x26,
       0x30,
       {0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x000000, 0x00FFFF, 0xFFFF00, 0x000000}},
  };
  for (const Case& c : cases) {
    Machine m;
    outs(m, {{0x6A, 0x00}, {0xAE, c.ae}, {0xAA, c.aa}, {0xAC, c.ac}, {0xA8, c.a8}});
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(m.graphics().colour(i), c.shown[i]) << c.what << " index " << i;
      EXPECT_EQ(m.graphics().colour(i + 8), c.shown[i]) << "the fourth plane is not looked at";
    }
    EXPECT_EQ(m.in(0xAE), c.ae);
    EXPECT_EQ(m.in(0xA8), c.a8);
  }
}

TEST(Graphics, AnalogPaletteEntryThenRedGreenBlue) {
  Machine m;
  outs(m, {{0x6A, 0x01}});
  // Index at 0xA8, then red at 0xAC, green at 0xAA, blue at 0xAE.
  outs(m, {{0xA8, 0}, {0xAC, 13}, {0xAA, 12}, {0xAE, 10}});
  outs(m, {{0xA8, 9}, {0xAC, 15}, {0xAA, 0}, {0xAE, 1}});
  EXPECT_EQ(m.graphics().colour(0), 0xDDCCAAu);  // levels times 17
  EXPECT_EQ(m.graphics().colour(9), 0xFF0011u);
  EXPECT_EQ(m.in(0xA8), 9);
  EXPECT_EQ(m.in(0xAC), 15);
  // Levels written before the entry number go to the entry chosen before.
  outs(m, {{0xAE, 5}, {0xA8, 3}});
  EXPECT_EQ(m.graphics().analog[9].blue, 5);
  // The digital palette is kept apart and comes back with digital mode.
  outs(m, {{0x6A, 0x00}});
  EXPECT_EQ(m.graphics().colour(0), 0x000000u);
  EXPECT_EQ(m.graphics().colour(7), 0xFFFFFFu);
  outs(m, {{0x6A, 0x01}});
  EXPECT_EQ(m.graphics().colour(0), 0xDDCCAAu);
  // Other mode values select no palette mode.
  outs(m, {{0x6A, 0x41}});
  EXPECT_TRUE(m.graphics().analogMode);
}

TEST(Graphics, PagesDisplayAndScreenMode) {
  Machine m;
  EXPECT_FALSE(m.graphics().displayOn);  // as MS-DOS leaves it
  m.out(0xA2, 0x0D);
  EXPECT_TRUE(m.graphics().displayOn);
  m.out(0xA2, 0x0C);
  EXPECT_FALSE(m.graphics().displayOn);

  m.plane(pc98::PlaneRed)[0] = 0x80;  // page 0
  m.out(0xA6, 1);
  EXPECT_EQ(m.plane(pc98::PlaneRed)[0], 0);
  m.plane(pc98::PlaneGreen)[80] = 0x01;  // page 1, pixel (7, 1)
  m.out(0xA4, 1);
  EXPECT_EQ(m.graphics().displayPage, 1);
  EXPECT_EQ(m.graphics().pixelIndex(1, 7, 1), 4);
  EXPECT_EQ(m.graphics().pixelIndex(0, 0, 0), 2);
  m.out(0xA6, 0);
  EXPECT_EQ(m.plane(pc98::PlaneRed)[0], 0x80);

  pc98::Registers r;
  r.ax = 0x4200;
  r.cx = 0x8000;
  m.int18h(r);
  EXPECT_EQ(m.graphics().lines, 200);
  r.cx = 0xC000;
  m.int18h(r);
  EXPECT_EQ(m.graphics().lines, 400);
}

TEST(Graphics, PixelIndexTakesABitFromEachPlane) {
  pc98::Graphics g;
  auto& page = g.pages[0];
  // Pixel (10, 3): byte 3 * 80 + 1, bit 7 - 2.
  page[pc98::PlaneBlue][241] = 0x20;
  page[pc98::PlaneGreen][241] = 0x20;
  page[pc98::PlaneFourth][241] = 0x20;
  EXPECT_EQ(g.pixelIndex(0, 10, 3), 1 + 4 + 8);
  EXPECT_EQ(g.pixelIndex(0, 11, 3), 0);
  EXPECT_EQ(g.pixelIndex(0, 9, 3), 0);
}

}  // namespace
