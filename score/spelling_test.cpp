#include "score/spelling.hpp"

#include <gtest/gtest.h>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "score/song.hpp"

namespace {

struct SpellingCase {
  int note, key;
  bool alternative;
  int position, accidental, octaveShift;  // position -1: none
};

// The keys of the examples: 0 none, 2 one flat, 3 D major's two sharps,
// 6 three flats, 13 seven sharps, 14 seven flats.
constexpr SpellingCase SpellingCases[] = {
    {60, 0, false, 14, 0, 0},  {61, 0, false, 14, 2, 0},
    {61, 0, true, 13, 1, 0},   {70, 0, false, 9, 2, 0},
    {60, 0, true, -1, 0, 0},  // a white key has no other writing
    {70, 2, false, 8, 0, 0},   {71, 2, false, 8, 3, 0},
    {66, 2, false, 10, 1, 0},  {63, 6, false, 12, 0, 0},
    {68, 6, false, 9, 0, 0},   {70, 6, false, 8, 0, 0},
    {61, 6, false, 13, 1, 0},  {66, 6, false, 10, 1, 0},
    {64, 6, false, 12, 3, 0},  {61, 6, true, 14, 2, 0},
    {66, 3, false, 11, 0, 0},  {61, 3, false, 14, 0, 0},
    {63, 3, false, 13, 2, 0},  {70, 3, false, 9, 2, 0},
    {65, 3, false, 11, 3, 0},  {60, 13, false, 15, 0, 0},  // B sharp below middle C's place
    {64, 14, false, 11, 0, 0},                             // F flat
    {84, 0, false, 0, 0, 0},   {36, 0, false, 28, 0, 0},
    {86, 0, false, 6, 0, 1},   {35, 0, false, 22, 0, 2},
    {97, 0, false, 0, 2, 1},   {24, 0, false, 28, 0, 2},
    {98, 0, false, -1, 0, 0},  {23, 0, false, -1, 0, 0},
    {60, 20, false, 14, 0, 0},  // key 20 counts as 0
};

TEST(NoteSpelling, TheKeyInForceWritesTheNote) {
  for (const SpellingCase& c : SpellingCases) {
    NoteSpelling s;
    const bool found = spellNote(c.note, c.key, c.alternative, s);
    EXPECT_EQ(found, c.position >= 0) << "note " << c.note << " key " << c.key;
    if (!found || c.position < 0) continue;
    EXPECT_EQ(s.position, c.position) << "note " << c.note << " key " << c.key;
    EXPECT_EQ(s.accidental, c.accidental) << "note " << c.note << " key " << c.key;
    EXPECT_EQ(s.octaveShift, c.octaveShift) << "note " << c.note << " key " << c.key;
  }
}

// Whatever is written sounds the note it was written for, in every key,
// with an accidental only where it must; every note of the staff's range
// with the octave shifts has a writing.
TEST(NoteSpelling, EveryWritingSoundsItsNote) {
  for (int key = 0; key < keyCount; ++key) {
    for (int note = 0; note < 128; ++note) {
      for (bool alternative : {false, true}) {
        NoteSpelling s;
        if (!spellNote(note, key, alternative, s)) continue;
        ASSERT_GE(s.position, 0);
        ASSERT_LT(s.position, pitchPositions);
        EXPECT_EQ(notePitch(s.position, s.accidental, s.octaveShift, key), note)
            << "note " << note << " key " << key << (alternative ? " alternative" : "");
        // An accidental only where the key does not give the note.
        if (s.accidental != 0) {
          EXPECT_NE(notePitch(s.position, 0, s.octaveShift, key), note);
        }
      }
      NoteSpelling s;
      if (note >= 26 && note <= 94) {
        EXPECT_TRUE(spellNote(note, key, false, s)) << note << " " << key;
      }
    }
  }
}

class KeyInForce : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    ASSERT_TRUE(scoreCreate());
  }
  void TearDown() override { scoreRelease(); }
  pc98::RecordingMachine machine_;
};

// The last key signature up to the step, its own included; a damaged key
// counts as none.
TEST_F(KeyInForce, LastKeySignatureUpToTheStep) {
  EXPECT_EQ(keyInForceAt(0), 0);
  score.code[3][0] = KeySignature;
  score.place[3][0] = 6;
  score.code[3][1] = Quarter;
  score.place[3][1] = 14;
  score.code[10][2] = KeySignature;
  score.place[10][2] = 3;
  score.code[20][0] = KeySignature;
  score.place[20][0] = 25;
  EXPECT_EQ(keyInForceAt(2), 0);
  EXPECT_EQ(keyInForceAt(3), 6);
  EXPECT_EQ(keyInForceAt(9), 6);
  EXPECT_EQ(keyInForceAt(10), 3);
  EXPECT_EQ(keyInForceAt(1919), 0);
}

}  // namespace
