#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"

namespace fuzzing {

namespace {

// The three colour planes of page 1.
std::vector<uint8_t> page1(pc98::Machine& m) {
  sessionSelectDrawingPage(1);
  std::vector<uint8_t> planes;
  for (int plane : {pc98::PlaneBlue, pc98::PlaneRed, pc98::PlaneGreen}) {
    const uint8_t* p = m.plane(plane);
    planes.insert(planes.end(), p, p + glyphSheetBytes);
  }
  sessionSelectDrawingPage(0);
  return planes;
}

// Columns that between them put every picture of the sheet on the screen:
// each kind of symbol in the four variants and both stem directions, with
// every accidental, octave mark and the triplet mark, and every key
// signature.
void drawEverySymbol() {
  constexpr int kinds[] = {Whole,     DottedHalf,   Half,    DottedQuarter,
                           Quarter,   DottedEighth, Eighth,  DottedSixteenth,
                           Sixteenth, ThirtySecond, 11,      12,
                           13,        14,           15,      16,
                           17,        18,           19,      RestLast,
                           Tie,       BarLine1,     BarLine2};
  int16_t step = 0;
  auto draw = [&step] {
    sessionDrawColumn(int16_t(step % stepsPerPage), step);
    ++step;
  };
  for (int kind : kinds) {
    for (int slot = 0; slot < slotsPerStep; ++slot) {
      sessionPutSlot(step, slot, makeSymbolCode(kind, slot % 4, slot % 3, slot % 2),
                     uint8_t((4 + 3 * slot) | (slot % 4) << 5 | (slot / 4) << 7));
    }
    draw();
  }
  for (int key = 0; key < keyCount; ++key) {
    sessionPutSlot(step, 0, makeSymbolCode(KeySignature, 0, 0, 0), uint8_t(key));
    draw();
  }
  sessionClearScore();
}

}  // namespace

// The sheet lands in the three colour planes of page 1, byte for byte as
// far as the file goes, set beyond a short one, the fourth plane keeping
// what it held. The editor then starts over it: start-up's checks tell a
// sheet that is not exactly whole on the prompt row, and a whole one not;
// the pictures cut from it and every symbol drawn from it leave page 1 as
// start-up left it.
void glyphSheetTarget(const uint8_t* data, size_t size) {
  pc98::Machine& m = fuzzMachine();
  putFile(GlyphSheet, data, size);
  sessionSelectDrawingPage(1);
  uint8_t* fourth = m.plane(pc98::PlaneFourth);
  std::memset(fourth, 0x5A, pc98::planeBytes);
  sessionLoadGlyphSheet();
  static const std::vector<uint8_t> set(glyphSheetBytes, 0xFF);
  static const std::vector<uint8_t> kept(pc98::planeBytes, 0x5A);
  const size_t loaded = std::min<size_t>(size, glyphSheetBytes);
  for (int plane : {pc98::PlaneBlue, pc98::PlaneRed, pc98::PlaneGreen}) {
    const uint8_t* p = m.plane(plane);
    check(std::memcmp(p, data, loaded) == 0, "the sheet's bytes are the plane's");
    check(std::memcmp(p + loaded, set.data(), glyphSheetBytes - loaded) == 0,
          "the plane beyond a short sheet is set");
  }
  check(std::memcmp(fourth, kept.data(), pc98::planeBytes) == 0,
        "the fourth plane keeps what it held");
  sessionSelectDrawingPage(0);

  restartEditor();
  const bool told = m.textRows().find("TAVRI.GDTが壊れています") != std::string::npos;
  check(told == (size != size_t(glyphSheetBytes)),
        "a sheet not exactly whole is told at start-up, a whole one is not");
  const std::vector<uint8_t> started = page1(m);
  drawEverySymbol();
  check(page1(m) == started, "drawing from the sheet leaves it as it was");
}

}  // namespace fuzzing
