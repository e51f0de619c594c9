#include "score/spelling.hpp"

#include "score/song.hpp"

namespace {

constexpr int degrees = 7;

int pitchClass(int n) { return (n % 12 + 12) % 12; }

// The degree whose note in the key is of pitch class pc, or -1.
int degreeInKey(int pc, int key) {
  for (int d = 0; d < degrees; ++d) {
    if (pitchClass(ScaleTable[d] + KeySignatureTable[key][d]) == pc) return d;
  }
  return -1;
}

// The degree whose plain note is of pitch class pc, or -1 (a black key).
int plainDegree(int pc) {
  for (int d = 0; d < degrees; ++d) {
    if (ScaleTable[d] == pc) return d;
  }
  return -1;
}

constexpr int accidentalFlat = 1, accidentalSharp = 2, accidentalNatural = 3;
constexpr int octaveUp = 1, octaveDown = 2;

// The position of degree d altered by `alteration` sounding `note`, moved
// onto the staff by an octave shift where it lies beyond it.
bool place(int note, int d, int alteration, int accidental, NoteSpelling& s) {
  const int octave = (note - 36 - ScaleTable[d] - alteration) / 12;  // exact: same pitch class
  int p = pitchPositions - 1 - (degrees * octave + d);
  int shift = 0;
  if (p < 0) {
    p += degrees;
    shift = octaveUp;
  } else if (p >= pitchPositions) {
    p -= degrees;
    shift = octaveDown;
  }
  if (p < 0 || p >= pitchPositions) return false;
  s = {.position = int16_t(p), .accidental = int16_t(accidental), .octaveShift = int16_t(shift)};
  return true;
}

}  // namespace

bool spellNote(int note, int key, bool alternative, NoteSpelling& spelling) {
  key = keyInRange(key);
  const int pc = pitchClass(note);
  if (const int d = degreeInKey(pc, key); d >= 0) {
    return !alternative && place(note, d, KeySignatureTable[key][d], 0, spelling);
  }
  if (const int d = plainDegree(pc); d >= 0) {
    return !alternative && place(note, d, 0, accidentalNatural, spelling);
  }
  // A black key the key does not give: the sharp below or the flat above.
  const bool flatKey = key % 2 == 0 && key != 0;
  if (flatKey != alternative)
    return place(note, plainDegree(pitchClass(pc + 1)), -1, accidentalFlat, spelling);
  return place(note, plainDegree(pitchClass(pc - 1)), 1, accidentalSharp, spelling);
}

int keyInForceAt(int step) {
  int key = 0;
  for (int s = 0; s <= step && s < scoreCapacity; ++s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      if (codeKind(score.code[s][i]) == KeySignature) key = keyInRange(score.place[s][i]);
    }
  }
  return key;
}
