/*
 * Checks the score's editing operations, the pitch and length arithmetic and the packing of symbol
 * codes against worked values. Tests that need the arrays use the SongModel fixture, which fills
 * slots directly and then looks at songLength and the raw arrays. The arithmetic tests run without
 * a score, and the allocation test attaches a machine of its own.
 */
#include "score/song.hpp"

#include <gtest/gtest.h>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

// GoogleTest builds a new fixture for each test, so each one gets its own machine and a newly
// obtained score. The machine is attached before scoreCreate, and TearDown releases the arrays
// while machine_ still exists.
class SongModel : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    ASSERT_TRUE(scoreCreate());
  }
  void TearDown() override { scoreRelease(); }
  void put(int step, int slot, uint16_t code, uint8_t place) {
    score.code[step][slot] = code;
    score.place[step][slot] = place;
  }
  pc98::RecordingMachine machine_;
};

TEST_F(SongModel, ScoreStartsEmptyAndCountsItsLength) {
  EXPECT_EQ(songLength(), 0);
  put(0, 0, 5, 14);
  EXPECT_EQ(songLength(), 1);
  put(100, 3, 7, 10);
  EXPECT_EQ(songLength(), 101);
  // The very last slot of the last step, so the scan has to cover the full range of both indices.
  put(1919, 7, 1, 0);
  EXPECT_EQ(songLength(), 1920);
  clearScore();
  EXPECT_EQ(songLength(), 0);
}

// Length is judged by codes alone; a place byte left beside a zero code must not lengthen the
// song.
TEST_F(SongModel, PlaceByteOfAnEmptySlotDoesNotCount) {
  score.place[50][2] = 0x7F;
  EXPECT_EQ(songLength(), 0);
}

struct PitchCase {
  int position, accidental, octaveShift, key, expected;
};

TEST(NotePitch, PlacesAccidentalsOctaveShiftsAndKeys) {
  // Position 22 is 6 degrees above C2, so B at 11 + 36 = 47. Key 2 flattens it to 46, and octave
  // shifts 1 and 2 give 59 and 35.
  const PitchCase cases[] = {
      {28, 0, 0, 0, 36}, {14, 0, 0, 0, 60}, {0, 0, 0, 0, 84},  {4, 0, 0, 1, 78},  // F in one sharp
      {22, 0, 0, 0, 47}, {22, 0, 0, 2, 46}, {22, 0, 1, 0, 59}, {22, 0, 2, 0, 35},
      {22, 0, 3, 0, 47},                                        // octave shift 3 counts as none
      {14, 1, 0, 0, 59}, {14, 2, 0, 0, 61}, {11, 3, 0, 1, 65},  // natural cancels the key
      {10, 0, 0, 0, 67}, {12, 0, 0, 0, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(notePitch(c.position, c.accidental, c.octaveShift, c.key), c.expected)
        << "position " << c.position << " accidental " << c.accidental << " shift " << c.octaveShift
        << " key " << c.key;
  }
}

TEST(NotePitch, EveryKeyRowAltersItsDegrees) {
  // Position 28 is C2, so position 28 - d is degree d (C D E F G A B) of
  // the lowest octave.
  const int naturals[7] = {36, 38, 40, 41, 43, 45, 47};
  // The expected value reads the same table as notePitch, so this loop proves the lookup and not
  // the entries; those are checked separately below.
  for (int key = 0; key < keyCount; ++key) {
    for (int degree = 0; degree < 7; ++degree) {
      EXPECT_EQ(notePitch(28 - degree, 0, 0, key),
                naturals[degree] + KeySignatureTable[key][degree])
          << "key " << key << " degree " << degree;
    }
  }
  // Spot checks of the table itself: sharps in the order F C G D A E B,
  // flats in the order B E A D G C F.
  const int sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};
  const int flatOrder[7] = {6, 2, 5, 1, 4, 0, 3};
  for (int n = 1; n <= 7; ++n) {
    int sharps = 0, flats = 0;
    // Key 2n - 1 must hold exactly n sharps and key 2n exactly n flats, the nth in order among
    // them. For n = 3 these are keys 5 and 6, with G sharp and A flat as the third.
    for (int d = 0; d < 7; ++d) {
      sharps += KeySignatureTable[2 * n - 1][d] == 1;
      flats += KeySignatureTable[2 * n][d] == -1;
    }
    EXPECT_EQ(sharps, n);
    EXPECT_EQ(flats, n);
    EXPECT_EQ(KeySignatureTable[2 * n - 1][sharpOrder[n - 1]], 1);
    EXPECT_EQ(KeySignatureTable[2 * n][flatOrder[n - 1]], -1);
  }
}

// Position 31 is clamped to 28, and keys 15 and 255 are read as key 0, so position 4 sounds a
// plain F, 77.
TEST(NotePitch, ValuesOnlyADamagedFileHoldsStayInsideTheTables) {
  EXPECT_EQ(notePitch(31, 0, 0, 0), notePitch(28, 0, 0, 0));
  EXPECT_EQ(notePitch(29, 0, 0, 0), 36);
  EXPECT_EQ(notePitch(14, 0, 0, 15), 60);
  EXPECT_EQ(notePitch(4, 0, 0, 255), 77);
}

TEST(StepLength, NotesRestsAndTriplets) {
  const int plain[10] = {192, 144, 96, 72, 48, 36, 24, 18, 12, 6};
  const int triplet[10] = {128, 96, 64, 48, 32, 24, 16, 12, 8, 4};
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(stepLength(k, 0), plain[k - 1]);
    EXPECT_EQ(stepLength(k + 10, 0), plain[k - 1]);
    EXPECT_EQ(stepLength(k, 1), triplet[k - 1]);
    EXPECT_EQ(stepLength(k + 10, 1), triplet[k - 1]);
  }
  // Just outside 1..20 on both sides: ties, bar lines, tools and unassigned kinds take no time.
  for (int k : {0, 21, 22, 23, 24, 29, 30, 31}) EXPECT_EQ(stepLength(k, 0), 0) << k;
}

TEST_F(SongModel, InsertStepShiftsTheRestOfTheSong) {
  put(0, 0, 5, 14);
  put(1, 0, 7, 10);
  put(1, 5, 3, 12);
  // The old step 1 must arrive at step 2 with both its slots, codes and place bytes alike, leaving
  // eight empty slots behind.
  ASSERT_EQ(insertStep(1), 0);
  EXPECT_EQ(songLength(), 3);
  EXPECT_EQ(score.code[0][0], 5);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(score.code[1][i], 0);
  EXPECT_EQ(score.code[2][0], 7);
  EXPECT_EQ(score.place[2][5], 12);
}

// With four steps in use, index 4 is the first one past the end. Inserting there still returns 0,
// because -1 is kept for a full song.
TEST_F(SongModel, InsertAndDeletePastTheEndChangeNothing) {
  put(3, 0, 5, 14);
  EXPECT_EQ(insertStep(4), 0);
  EXPECT_EQ(insertStep(1919), 0);
  deleteStep(4);
  deleteStep(1919);
  EXPECT_EQ(songLength(), 4);
  EXPECT_EQ(score.code[3][0], 5);
}

TEST_F(SongModel, InsertIntoAFullSongRefusesAndKeepsEveryStep) {
  // The codes run through 1..10 and are never 0, so every step counts towards the length.
  // Neighbouring steps differ, so a shift by even one step would show.
  for (int s = 0; s < scoreCapacity; ++s) put(s, 0, uint16_t(1 + s % 10), uint8_t(s % 29));
  EXPECT_EQ(insertStep(0), -1);
  EXPECT_EQ(insertStep(1000), -1);
  for (int s = 0; s < scoreCapacity; ++s) {
    ASSERT_EQ(score.code[s][0], 1 + s % 10) << s;
    ASSERT_EQ(score.place[s][0], s % 29) << s;
  }
}

TEST_F(SongModel, DeleteStepClosesTheGap) {
  put(0, 0, 5, 14);
  put(1, 0, 7, 10);
  put(2, 3, 9, 2);
  deleteStep(1);
  EXPECT_EQ(songLength(), 2);
  EXPECT_EQ(score.code[1][3], 9);
  EXPECT_EQ(score.place[1][3], 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(score.code[2][i], 0);
}

TEST_F(SongModel, DeletingTheOnlyStepEmptiesTheScore) {
  put(0, 2, 5, 14);
  // With a length of 1 the copy loop has nothing to move, and only the final clearStep empties the
  // step, place byte included.
  deleteStep(0);
  EXPECT_EQ(songLength(), 0);
  EXPECT_EQ(score.place[0][2], 0);
}

TEST_F(SongModel, DeleteInAFullSongEmptiesTheLastStep) {
  for (int s = 0; s < scoreCapacity; ++s) put(s, 7, uint16_t(1 + s % 10), 3);
  // Copying ends with step 1919 moved into 1918, so nothing past the arrays is read. Step 0 then
  // holds the old step 1, whose code was 1 + 1 % 10 = 2.
  deleteStep(0);
  EXPECT_EQ(songLength(), 1919);
  EXPECT_EQ(score.code[0][7], 2);
  EXPECT_EQ(score.code[1919][7], 0);
}

TEST(SymbolCode, FieldsAndTheCodeNoteEntryBuilds) {
  const uint16_t code = makeSymbolCode(Quarter, 1, 2, 1);
  EXPECT_EQ(code, 5 + 256 + 2048 + 4096);
  EXPECT_EQ(codeKind(code), Quarter);
  EXPECT_EQ(codeAccidental(code), 1);
  EXPECT_EQ(codeOctaveShift(code), 2);
  EXPECT_EQ(codeTriplet(code), 1);
  EXPECT_EQ(codeTieTarget(uint16_t(code | 0x8000)), 1);
  // 138 is 128 + 10, the stem bit with position 10; 74 is 64 + 10, which puts 2 in the variant
  // bits.
  EXPECT_EQ(placePosition(138), 10);
  EXPECT_EQ(placeStemDown(138), 1);
  EXPECT_EQ(placeVariant(74), 2);
}

TEST(EditorStateDefaults, StartValues) {
  const SongHeader h;
  EXPECT_EQ(h.tempo, 120);
  EXPECT_EQ(h.channel, 0);
  EXPECT_EQ(h.voice, 0);
  const EditorState e;
  EXPECT_EQ(e.stemDirection, 1);
  EXPECT_EQ(e.keySignature, 0);
  EXPECT_EQ(e.page, 0);
}

TEST(ScoreAllocation, FailsCleanlyWhenMemoryIsShort) {
  pc98::RecordingMachine m;
  attachMachine(&m);
  m.heap.failAllocation(2);
  EXPECT_FALSE(scoreCreate());
  EXPECT_EQ(m.heap.blocks(), 0u);
  // A failed scoreCreate does not write to score, so the null seen here is the one left by the
  // initial state or an earlier scoreRelease.
  EXPECT_EQ(score.code, nullptr);
}

}  // namespace
