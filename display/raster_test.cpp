/*
 * Checks the drawing routines pixel by pixel against a slow model that works on copies of the
 * planes. A typical test fills the planes, takes a snapshot, calls the routine and compares a
 * second snapshot with the expected screen, so a stray write elsewhere on the page shows up as
 * well as a wrong pixel. The helpers reach the planes through the global machine pointer, so a
 * fixture has to attach its machine before they run. The Raster fixture ends each plane at an
 * inaccessible page, while the glyph sheet tests use plain planes and look at both pages.
 */
#include "display/raster.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/hardware.hpp"
#include "display/graphics.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

using pc98::planeBytes;
using pc98::RecordingMachine;
using pc98::TemporaryFolder;

// Bytes that end right before an inaccessible page: touching one byte past
// their end faults at once.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t bytes) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Rounded up to whole pages, because protection works by the page. With 4,096-byte pages,
    // 32,000 bytes give a span of 32,768, and the data starts 768 bytes into the region so that
    // its end meets the guard page. A write before the start lands in that slack and does not
    // fault.
    const size_t span = (bytes + page - 1) / page * page;
    regionBytes_ = span + page;
    void* region =
        mmap(nullptr, regionBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::runtime_error("mmap failed");
    region_ = static_cast<uint8_t*>(region);
    if (mprotect(region_ + span, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    data_ = region_ + span - bytes;
  }
  ~GuardedBytes() { munmap(region_, regionBytes_); }
  // The destructor unmaps the region, so a copy would unmap the same addresses a second time.
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  uint8_t* data() { return data_; }

 private:
  uint8_t* region_ = nullptr;
  size_t regionBytes_ = 0;
  uint8_t* data_ = nullptr;
};

// Planes that end at a guard page each, on both pages.
class GuardedMachine : public RecordingMachine {
 public:
  GuardedMachine() {
    for (auto& plane : guarded_) plane = std::make_unique<GuardedBytes>(planeBytes);
  }
  // Code that asks the machine for a plane gets the guarded memory instead of the base class's own
  // planes. Page 1, plane 2 is entry 1 * 4 + 2 = 6.
  uint8_t* plane(int index) override {
    return guarded_[size_t(drawingPage * 4 + (index & 3))]->data();
  }

 private:
  std::array<std::unique_ptr<GuardedBytes>, 8> guarded_;
};

using Screen = std::array<std::vector<uint8_t>, 4>;  // the four planes of the drawing page

// Copies the bytes, so a snapshot taken before a call keeps the old picture while the planes
// change.
Screen snapshot() {
  Screen s;
  for (int p = 0; p < 4; ++p)
    s[size_t(p)].assign(machine->plane(p), machine->plane(p) + planeBytes);
  return s;
}

void fillPlanes(uint8_t value) {
  for (int p = 0; p < 4; ++p) std::memset(machine->plane(p), value, planeBytes);
}

void fillRandom(std::mt19937& random) {
  for (int p = 0; p < 4; ++p) {
    uint8_t* plane = machine->plane(p);
    // One 32-bit draw fills four bytes, which needs planeBytes to be a multiple of 4.
    for (int i = 0; i < planeBytes; i += 4) {
      const uint32_t r = uint32_t(random());
      std::memcpy(plane + i, &r, 4);
    }
  }
}

// The per-pixel model of the planes that the byte method is checked against.
bool bit(const std::vector<uint8_t>& plane, int x, int y) {
  // The leftmost pixel of a byte is its top bit: x = 13 is byte 1 of the line, shifted right by 7
  // - 5 = 2.
  return plane[size_t(y * 80 + x / 8)] >> (7 - x % 8) & 1;
}

void setBit(std::vector<uint8_t>& plane, int x, int y, bool on) {
  uint8_t& b = plane[size_t(y * 80 + x / 8)];
  // For x = 13 the mask is 0x80 >> 5 = 0x04; the other seven pixels of the byte keep their value.
  const uint8_t mask = uint8_t(0x80 >> (x % 8));
  b = on ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

int colourAt(const Screen& s, int x, int y) {
  int colour = 0;
  // Plane p supplies bit p of the colour, so a pixel set in planes 0 and 2 has colour 5.
  for (int p = 0; p < 4; ++p) colour |= bit(s[size_t(p)], x, y) << p;
  return colour;
}

// Builds the block getImage should produce: width and height, low byte first, then for each line
// one row from each of planes 0 to 2. The fourth plane is not stored. A row takes w / 8 + 1 bytes,
// so 24 pixels take 4 bytes, the last of them spare.
std::vector<uint8_t> modelBlock(const Screen& s, int x1, int y1, int x2, int y2) {
  const int w = x2 - x1 + 1, h = y2 - y1 + 1, b = w / 8 + 1;
  std::vector<uint8_t> block(size_t(4 + 3 * b * h), 0);
  block[0] = uint8_t(w);
  block[1] = uint8_t(w >> 8);
  block[2] = uint8_t(h);
  block[3] = uint8_t(h >> 8);
  for (int r = 0; r < h; ++r) {
    for (int p = 0; p < 3; ++p) {
      uint8_t* row = &block[size_t(4 + (r * 3 + p) * b)];
      for (int i = 0; i < w; ++i) {
        // Bits are only ever set here, so those beyond the width stay zero from the buffer's
        // initial fill.
        if (bit(s[size_t(p)], x1 + i, y1 + r)) row[i / 8] |= uint8_t(0x80 >> (i % 8));
      }
    }
  }
  return block;
}

// The rule for one pixel in one plane. Copy and invert ignore what is on the screen; the default
// branch covers PutInvert and all unlisted modes.
bool combine(int mode, bool screen, bool image) {
  switch (mode) {
    case PutCopy:
      return image;
    case PutXor:
      return screen != image;
    case PutOr:
      return screen || image;
    case PutAnd:
      return screen && image;
    default:
      return !image;
  }
}

// Takes the screen by value, so the caller's snapshot stays usable for a later comparison. It
// touches just the w pixels of each row in planes 0 to 2, which makes any effect of the spare bits
// or any change to the fourth plane count as a difference.
Screen modelPut(Screen s, int x, int y, const std::vector<uint8_t>& block, int mode) {
  const int w = block[0] | block[1] << 8, h = block[2] | block[3] << 8, b = w / 8 + 1;
  for (int r = 0; r < h; ++r) {
    for (int p = 0; p < 3; ++p) {
      const uint8_t* row = &block[size_t(4 + (r * 3 + p) * b)];
      for (int i = 0; i < w; ++i) {
        const bool image = row[i / 8] >> (7 - i % 8) & 1;
        setBit(s[size_t(p)], x + i, y + r, combine(mode, bit(s[size_t(p)], x + i, y + r), image));
      }
    }
  }
  return s;
}

// "" when the screens agree, else where they first differ.
std::string firstDifference(const Screen& got, const Screen& want) {
  if (got == want) return "";
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < planeBytes; ++i) {
      if (got[size_t(p)][size_t(i)] != want[size_t(p)][size_t(i)]) {
        return "plane " + std::to_string(p) + " line " + std::to_string(i / 80) + " byte " +
               std::to_string(i % 80);
      }
    }
  }
  return "";
}

using Pixels = std::set<std::pair<int, int>>;

// Pixels of the drawing page whose colour is not 0.
Pixels litPixels() {
  const Screen s = snapshot();
  Pixels lit;
  for (int i = 0; i < planeBytes; ++i) {
    // A byte that is zero in all four planes holds no lit pixel, so the per-pixel work is done
    // just where something was drawn.
    if ((s[0][size_t(i)] | s[1][size_t(i)] | s[2][size_t(i)] | s[3][size_t(i)]) == 0) continue;
    for (int x = i % 80 * 8; x < i % 80 * 8 + 8; ++x) {
      if (colourAt(s, x, i / 80) != 0) lit.insert({x, i / 80});
    }
  }
  return lit;
}

// GoogleTest builds a new fixture object for each test, so every test gets its own machine, and
// planes left over from one test cannot reach the next.
class Raster : public ::testing::Test {
 protected:
  void SetUp() override { attachMachine(&machine_); }
  GuardedMachine machine_;
};

TEST_F(Raster, PlotPixelGivesExactlyTheColourInAllFourPlanes) {
  // The zero background shows that the colour's one bits get set, the 0xFF background that its
  // zero bits get cleared.
  for (uint8_t background : {0x00, 0xFF}) {
    for (int colour = 0; colour < 16; ++colour) {
      fillPlanes(background);
      const Screen before = snapshot();
      plotPixel(13, 7, int16_t(colour));
      Screen want = before;
      for (int p = 0; p < 4; ++p) setBit(want[size_t(p)], 13, 7, colour >> p & 1);
      EXPECT_EQ(firstDifference(snapshot(), want), "") << "colour " << colour;
    }
  }
}

// The pixel sets are worked out by hand. From 0,0 to 4,2 the exact y is 0.5 at x = 1 and 1.5 at x
// = 3, and the expected pixels are at y = 0 and y = 1: a tie goes to the smaller y, whichever end
// the line starts from.
TEST_F(Raster, DrawLineSetsTheBresenhamPixelsFromEitherEnd) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels pixels;
  };
  const Case cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {0, 4, 4, 0, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
      {3, 3, 3, 3, {{3, 3}}},
      {5, 9, 9, 9, {{5, 9}, {6, 9}, {7, 9}, {8, 9}, {9, 9}}},
      {2, 1, 2, 4, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {639, 399, 636, 398, {{636, 398}, {637, 398}, {638, 399}, {639, 399}}},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      fillPlanes(0);
      if (reversed) {
        drawLine(int16_t(c.x2), int16_t(c.y2), int16_t(c.x1), int16_t(c.y1), 6);
      } else {
        drawLine(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), 6);
      }
      EXPECT_EQ(litPixels(), c.pixels)
          << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << (reversed ? " reversed" : "");
      const Screen s = snapshot();
      // The set comparison says just that a pixel is not 0; this confirms that it has colour 6,
      // planes 1 and 2.
      for (const auto& [x, y] : c.pixels) EXPECT_EQ(colourAt(s, x, y), 6);
    }
  }
}

TEST_F(Raster, DrawLineHasOnePixelPerMajorStepAndIsTheSameBothWays) {
  // A fixed seed gives the same 200 lines on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int n = 0; n < 200; ++n) {
    const int x1 = int(random() % 64), y1 = int(random() % 64);
    const int x2 = int(random() % 64), y2 = int(random() % 64);
    fillPlanes(0);
    drawLine(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 1);
    const Pixels forward = litPixels();
    fillPlanes(0);
    drawLine(int16_t(x2), int16_t(y2), int16_t(x1), int16_t(y1), 1);
    const Pixels backward = litPixels();
    SCOPED_TRACE(std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
                 std::to_string(y2));
    EXPECT_EQ(forward, backward);
    // One pixel for each step along the longer axis, plus the starting one: from 3,10 to 20,4 the
    // distances are 17 and 6, which makes 18 pixels.
    EXPECT_EQ(forward.size(), size_t(std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1));
    EXPECT_TRUE(forward.count({x1, y1}) && forward.count({x2, y2}));
  }
}

// A row is drawn a byte at a time: it must set exactly the pixels a dot at
// a time would, at every alignment, in every colour, over any background,
// and cut at the screen's edges.
TEST_F(Raster, ARowSetsThePixelsOfDotsAtEveryAlignment) {
  struct Case {
    int x1, x2, y;
  };
  // The first three rows run past the left edge, the right edge and both; the fourth is a single
  // pixel in the corner byte of its line. The loops below add starts from 40 to 48 with lengths of
  // 1 to 18, so rows lie inside one byte, end on its border or span several.
  std::vector<Case> cases = {{-5, 3, 0}, {630, 700, 399}, {-10, 650, 200}, {0, 0, 5}};
  for (int x1 = 0; x1 < 9; ++x1)
    for (int x2 = x1; x2 < x1 + 18; ++x2) cases.push_back({x1 + 40, x2 + 40, 17});
  for (uint8_t background : {0x00, 0xA5, 0xFF}) {
    for (const Case& c : cases) {
      // Colours 5 and 10 are complements, so each plane is both set and cleared next to planes
      // that get the opposite.
      for (int colour : {0, 5, 10, 15}) {
        fillPlanes(background);
        for (int x = c.x1; x <= c.x2; ++x) plotPixel(int16_t(x), int16_t(c.y), int16_t(colour));
        const Screen want = snapshot();
        fillPlanes(background);
        // Drawn from right to left, so the row code also has to cope with swapped ends.
        drawLine(int16_t(c.x2), int16_t(c.y), int16_t(c.x1), int16_t(c.y), int16_t(colour));
        EXPECT_EQ(firstDifference(snapshot(), want), "")
            << c.x1 << ".." << c.x2 << " at " << c.y << " colour " << colour;
      }
    }
  }
}

TEST_F(Raster, DrawBoxDrawsOnlyTheOutline) {
  Pixels outline;
  // The corners are inserted by both loops, which does no harm in a set.
  for (int x = 2; x <= 10; ++x) outline.insert({{x, 3}, {x, 7}});
  for (int y = 3; y <= 7; ++y) outline.insert({{2, y}, {10, y}});
  // The same box is given by its top left corner first and then by its bottom right corner first;
  // both must give one outline.
  for (auto corners : {std::array{2, 3, 10, 7}, std::array{10, 7, 2, 3}}) {
    fillPlanes(0);
    drawBox(int16_t(corners[0]), int16_t(corners[1]), int16_t(corners[2]), int16_t(corners[3]), 5);
    EXPECT_EQ(litPixels(), outline);
  }
}

// The size is 4 + 3 * (width / 8 + 1) * height in 16 bits. For 21 x 35 that is 4 + 3 * 3 * 35 =
// 319; for the whole screen 97,204 wraps to 97,204 - 65,536 = 31,668.
TEST(ImageBlockSize, FourBytesAndThreePlaneRowsOfWidthOver8PlusOneBytesPerLine) {
  struct Case {
    int x1, y1, x2, y2;
    uint16_t bytes;
  };
  const Case cases[] = {
      {0, 0, 23, 175, 2116},      // a staff column
      {100, 7, 123, 46, 484},     // 24 x 40
      {5, 5, 25, 39, 319},        // 21 x 35
      {300, 64, 305, 144, 247},   // 6 x 81
      {24, 365, 639, 394, 7024},  // the palette row
      {8, 0, 15, 0, 10},          // a multiple of 8 still has a spare byte per row
      {0, 0, 0, 0, 7},
      // The whole screen needs 97,204 bytes, which 16 bits cannot count.
      {0, 0, 639, 399, 31668},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imageBlockSize(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2)), c.bytes)
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
}

TEST_F(Raster, GetImageKeepsBitsBeyondTheWidthZero) {
  struct Case {
    int x, y, width;
    std::vector<uint8_t> row;
  };
  const Case cases[] = {
      {0, 0, 8, {0xFF, 0x00}},      {3, 10, 8, {0xFF, 0x00}},    {5, 10, 3, {0xE0}},
      {7, 10, 10, {0xFF, 0xC0}},    {632, 399, 8, {0xFF, 0x00}},  // the last byte of the planes
      {627, 399, 13, {0xFF, 0xF8}},
  };
  // With every screen bit set, a neighbouring pixel that leaks into the block shows as a one where
  // a zero is expected. At x = 7, a width of 10 must give 0xFF, 0xC0 although the bits to the
  // right on the screen are ones too.
  fillPlanes(0xFF);
  for (const Case& c : cases) {
    std::vector<uint8_t> want = {uint8_t(c.width), 0, 1, 0};
    for (int p = 0; p < 3; ++p) want.insert(want.end(), c.row.begin(), c.row.end());
    std::vector<uint8_t> block(want.size() + 8, 0xAB);
    getImage(int16_t(c.x), int16_t(c.y), int16_t(c.x + c.width - 1), int16_t(c.y), block.data());
    want.resize(block.size(), 0xAB);  // nothing written past the block's size
    EXPECT_EQ(block, want) << "x " << c.x << " width " << c.width;
  }
}

// Cuts rectangles at every alignment and many widths out of a random
// screen, compares each block with the pixel model, then puts it in every
// mode onto another random screen and compares all four planes.
TEST_F(Raster, GetAndPutAgreeWithThePixelModelAtEveryAlignment) {
  struct Case {
    int x, y, width, height;
  };
  std::vector<Case> cases;
  std::vector<int> widths;
  for (int w = 1; w <= 25; ++w) widths.push_back(w);
  // Rows long enough to be done eight bytes at a time, and their remainders.
  for (int w : {63, 64, 65, 71, 72, 73, 79, 80, 81, 136, 616}) widths.push_back(w);
  for (int w : widths) {
    for (int s = 0; s < 8; ++s) {
      // The 616-pixel width starts near the left edge because 8 + 7 + 616 = 631 still fits on the
      // line, while a start at 48 would run off it and the image would not be cut.
      const int x = (w > 600 ? 8 : 48) + s;
      cases.push_back({x, 20 + s, w, 3});
    }
    // Here the last row ends at the end of each plane, so a read or write one byte too far meets
    // the guard page.
    cases.push_back({screenWidth - w, screenHeight - 2, w, 2});  // the bottom right corner
  }
  cases.push_back({0, 0, 24, 176});
  cases.push_back({24, 365, 616, 30});

  std::mt19937 random(1);
  for (const Case& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y) + " width " +
                 std::to_string(c.width) + " height " + std::to_string(c.height));
    const int x2 = c.x + c.width - 1, y2 = c.y + c.height - 1;
    fillRandom(random);
    const std::vector<uint8_t> want = modelBlock(snapshot(), c.x, c.y, x2, y2);
    const size_t size = imageBlockSize(int16_t(c.x), int16_t(c.y), int16_t(x2), int16_t(y2));
    // Checked before the buffer is made, since the guarded block is sized by this result and a
    // wrong size would make getImage fault instead of failing the comparison.
    ASSERT_EQ(size, want.size());
    GuardedBytes cut(size);  // neither cut nor put may go past the block
    getImage(int16_t(c.x), int16_t(c.y), int16_t(x2), int16_t(y2), cut.data());
    const std::vector<uint8_t> block(cut.data(), cut.data() + size);
    ASSERT_EQ(block, want);

    for (int mode : {PutCopy, PutXor, PutOr, PutAnd, PutInvert}) {
      SCOPED_TRACE("mode " + std::to_string(mode));
      // New random contents for each mode, so the screen no longer matches the image that was cut
      // from it and the modes that combine the two give different results.
      fillRandom(random);
      const Screen before = snapshot();
      putImage(int16_t(c.x), int16_t(c.y), cut.data(), int16_t(mode));
      ASSERT_EQ(firstDifference(snapshot(), modelPut(before, c.x, c.y, block, mode)), "");
      // Image bits flipped twice return to their old value, so the second put has to bring back
      // the snapshot taken before the first.
      if (mode == PutXor) {
        putImage(int16_t(c.x), int16_t(c.y), cut.data(), PutXor);
        ASSERT_EQ(firstDifference(snapshot(), before), "") << "a second XOR restores";
      }
    }
  }
}

TEST_F(Raster, SixPixelImageChangesOnlyItsSixPixels) {
  struct Case {
    int mode;
    uint8_t background;  // every plane
    uint8_t imageBits;   // every plane row of the 6 x 1 image
    int colour;          // of the six pixels afterwards; the fourth plane keeps its bit
  };
  const Case cases[] = {
      {PutInvert, 0x00, 0x00, 7}, {PutCopy, 0xFF, 0x00, 8}, {PutAnd, 0xFF, 0x00, 8},
      {PutOr, 0x00, 0xFC, 7},     {PutXor, 0xFF, 0xFC, 8},  {PutCopy, 0x00, 0xFC, 7},
  };
  // At x = 82 the six pixels are bits 2 to 7 of byte 10; at x = 85 they are split, three in byte
  // 10 and three in byte 11.
  for (int x : {8 * 10 + 2, 8 * 10 + 5}) {
    for (const Case& c : cases) {
      fillPlanes(c.background);
      const uint8_t block[] = {6, 0, 1, 0, c.imageBits, c.imageBits, c.imageBits};
      putImage(int16_t(x), 50, block, int16_t(c.mode));
      const Screen s = snapshot();
      // Outside the image the pixels keep the background in all four planes, colour 15 or 0.
      // Inside, a copy of zero bits over 0xFF clears planes 0 to 2 and leaves the fourth, which
      // gives 8.
      const int other = c.background ? 15 : 0;
      for (int y = 49; y <= 51; ++y) {
        for (int i = x - 8; i < x + 14; ++i) {
          const bool inside = y == 50 && i >= x && i < x + 6;
          EXPECT_EQ(colourAt(s, i, y), inside ? c.colour : other)
              << "x " << x << " mode " << c.mode << " pixel " << i << "," << y;
        }
      }
    }
  }
}

TEST_F(Raster, WholeBytesAtAnAlignedXLeaveTheByteToTheRightAlone) {
  // 16 x 1: two image bytes and the spare byte per plane row.
  const std::vector<uint8_t> block = {16, 0, 1, 0, 0xA5, 0x0F, 0, 0xA5, 0x0F, 0, 0xA5, 0x0F, 0};
  // PutInvert and PutCopy are the telling modes here: if the zero spare byte were drawn as pixels,
  // they would turn the neighbouring 0x5A into 0xFF or 0x00.
  for (int mode : {PutCopy, PutXor, PutOr, PutAnd, PutInvert}) {
    for (auto [x, y] : {std::pair{80, 10}, std::pair{624, 399}}) {
      fillPlanes(0x5A);
      const Screen before = snapshot();
      putImage(int16_t(x), int16_t(y), block.data(), int16_t(mode));
      EXPECT_EQ(firstDifference(snapshot(), modelPut(before, x, y, block, mode)), "")
          << "mode " << mode << " x " << x;
      if (x / 8 + 2 < planeRowBytes) {
        for (int p = 0; p < 3; ++p) EXPECT_EQ(machine->plane(p)[y * 80 + x / 8 + 2], 0x5A);
      }
    }
  }
}

// The low byte alone picks the rule: 257 is 0x0101 and acts as 1, XOR; -253 is 0xFF03 and acts as
// 3, AND; 255 reads as -1 and so inverts.
TEST_F(Raster, OnlyTheLow8BitsOfTheModeCountReadAsSigned) {
  struct Case {
    int mode;
    int rule;
  };
  const Case cases[] = {
      {0, PutCopy},   {1, PutXor},     {2, PutOr},       {3, PutAnd},      {4, PutInvert},
      {5, PutInvert}, {-1, PutInvert}, {255, PutInvert}, {127, PutInvert}, {-128, PutInvert},
      {256, PutCopy}, {257, PutXor},   {0x0102, PutOr},  {-253, PutAnd},   {-256, PutCopy},
  };
  // In plane 0, 0xCC against 0xAA contains all four pairs of screen bit and image bit, so one byte
  // tells the rules apart.
  const uint8_t screen[3] = {0xCC, 0x3C, 0x0F};
  const uint8_t image[3] = {0xAA, 0x0F, 0xF0};
  const uint8_t block[] = {8, 0, 1, 0, image[0], 0, image[1], 0, image[2], 0};
  for (const Case& c : cases) {
    fillPlanes(0x66);  // the fourth plane and the bytes around keep this
    for (int p = 0; p < 3; ++p) machine->plane(p)[5] = screen[p];
    putImage(40, 0, block, int16_t(c.mode));
    for (int p = 0; p < 3; ++p) {
      uint8_t want = 0;
      for (int i = 0; i < 8; ++i) {
        const bool on = combine(c.rule, screen[p] >> i & 1, image[p] >> i & 1);
        want = uint8_t(want | on << i);
      }
      EXPECT_EQ(machine->plane(p)[5], want) << "mode " << c.mode << " plane " << p;
      // Byte 6 lies under the image's spare byte and must not change.
      EXPECT_EQ(machine->plane(p)[6], 0x66) << "mode " << c.mode;
    }
    EXPECT_EQ(machine->plane(3)[5], 0x66) << "mode " << c.mode;
  }
}

TEST_F(Raster, ImagesOffTheScreenAreNeitherCutNorPut) {
  std::mt19937 random(3);
  fillRandom(random);
  const Screen before = snapshot();
  const uint8_t block[] = {16, 0, 2,  0,  1,  2,  3,  4,  5,  6,  7,
                           8,  9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  putImage(632, 0, block, PutInvert);  // one byte too far right
  putImage(0, 399, block, PutInvert);  // one line too low
  putImage(-8, 0, block, PutInvert);
  plotPixel(640, 0, 7);
  plotPixel(0, 400, 7);
  plotPixel(-1, 5, 7);
  drawLine(630, 390, 650, 410, 7);  // off-screen pixels are skipped
  Screen want = before;
  // The diagonal leaves the screen after 639,399, so ten pixels remain. Colour 7 sets planes 0 to
  // 2 and clears the fourth.
  for (int i = 630; i <= 639; ++i) {
    for (int p = 0; p < 4; ++p) setBit(want[size_t(p)], i, 390 + i - 630, (7 >> p) & 1);
  }
  EXPECT_EQ(firstDifference(snapshot(), want), "");

  std::vector<uint8_t> cut(32, 0xAB);
  // The three calls fail on the right edge, the bottom edge and a second x left of the first. Not
  // even the width and height may be written, so the buffer keeps its fill.
  getImage(630, 0, 640, 0, cut.data());
  getImage(0, 390, 10, 400, cut.data());
  getImage(10, 0, 5, 0, cut.data());
  EXPECT_EQ(cut, std::vector<uint8_t>(32, 0xAB));
}

class GlyphSheetLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    for (auto& page : machine_.planes) {
      for (auto& plane : page) plane.assign(planeBytes, 0x5A);
    }
    // Makes page 1 the drawing page, so that a load into page 0 by mistake is noticed.
    machine_.out(0xA6, 1);
  }
  // Declared before machine_, whose initialiser uses the folder's path; members are initialised in
  // the order of declaration.
  TemporaryFolder folder_;
  RecordingMachine machine_{folder_.path()};
};

TEST_F(GlyphSheetLoad, FillsTheColourPlanesOfTheDrawingPage) {
  struct Case {
    const char* what;
    int fileBytes;  // -1: no file
  };
  const Case cases[] = {
      {"missing", -1},           {"empty", 0},     {"short", 100},
      {"one byte short", 31999}, {"exact", 32000}, {"long", 32500},
  };
  for (const Case& c : cases) {
    // Refills both pages with 0x5A, since the previous case has overwritten the colour planes.
    SetUp();
    std::string bytes;
    // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, which is 1 in eight bits. A block loaded to the wrong place is therefore
    // noticed.
    for (int i = 0; i < c.fileBytes; ++i) bytes += char(i * 7 + i / 256);
    std::remove(folder_.file(GlyphSheet).c_str());
    if (c.fileBytes >= 0) folder_.write(GlyphSheet, bytes);

    // The minimum covers every case: -1 for no file, the length of a short one, and 32,000 for the
    // file of 32,500 bytes.
    EXPECT_EQ(loadGlyphSheet(GlyphSheet), std::min(c.fileBytes, glyphSheetBytes)) << c.what;

    // Without a file the planes keep 0x5A. With one, the bytes it lacks are 0xFF, so an empty file
    // fills the planes with 0xFF.
    std::vector<uint8_t> sheet(planeBytes, 0x5A);
    if (c.fileBytes >= 0) {
      for (int i = 0; i < planeBytes; ++i)
        sheet[size_t(i)] = i < c.fileBytes ? uint8_t(bytes[size_t(i)]) : 0xFF;
    }
    SCOPED_TRACE(c.what);
    EXPECT_EQ(machine_.planes[1][pc98::PlaneBlue], sheet);
    EXPECT_EQ(machine_.planes[1][pc98::PlaneRed], sheet);
    EXPECT_EQ(machine_.planes[1][pc98::PlaneGreen], sheet);
    EXPECT_EQ(machine_.planes[1][pc98::PlaneFourth], std::vector<uint8_t>(planeBytes, 0x5A));
    for (const auto& plane : machine_.planes[0]) {
      EXPECT_EQ(plane, std::vector<uint8_t>(planeBytes, 0x5A)) << "page 0 is not the drawing page";
    }
  }
}

// Relies on the machine handing out a closed handle's number again. If the load left its file
// open, that number would still be taken and the last open would return another.
TEST_F(GlyphSheetLoad, ClosesTheFile) {
  folder_.write(GlyphSheet, std::string(100, 'x'));
  const int first = machine_.dosOpen(GlyphSheet, pc98::DosOpenRead);
  machine_.dosClose(first);
  loadGlyphSheet(GlyphSheet);
  EXPECT_EQ(machine_.dosOpen(GlyphSheet, pc98::DosOpenRead), first);
}

}  // namespace
