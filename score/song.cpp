/*
 * Holds the one score, header and set of selections as globals that callers read and write
 * directly, and edits the score by whole steps. The length is not stored: songLength works it out
 * from the symbol codes, and insertStep and deleteStep take their bounds from it on every call.
 * scoreCreate has to succeed before anything touches the steps, since both arrays are null until
 * then and again after scoreRelease.
 */
#include "score/song.hpp"

#include <cstring>

#include "base/hardware.hpp"

Score score;
SongHeader songHeader;
EditorState editorState;

void songReset() {
  score = {};
  songHeader = {};
  editorState = {};
}

bool scoreCreate() {
  auto* code = static_cast<uint16_t(*)[slotsPerStep]>(
      memAllocate(sizeof(uint16_t) * slotsPerStep * scoreCapacity));
  auto* place = static_cast<uint8_t(*)[slotsPerStep]>(
      memAllocate(sizeof(uint8_t) * slotsPerStep * scoreCapacity));
  // score is assigned only once both arrays exist, so a failure leaves it as it was.
  if (!code || !place) {
    memRelease(code);
    memRelease(place);
    return false;
  }
  score.code = code;
  score.place = place;
  return true;
}

void scoreRelease() {
  memRelease(score.code);
  memRelease(score.place);
  score = {};
}

int songLength() {
  for (int step = scoreCapacity - 1; step >= 0; --step) {
    uint16_t any = 0;  // or-ed over the step, which the compiler does a word at a time
    for (int slot = 0; slot < slotsPerStep; ++slot) any |= score.code[step][slot];
    if (any != 0) return step + 1;
  }
  return 0;
}

int notePitch(int position, int accidental, int octaveShift, int key) {
  // Positions count downwards, so this counts degrees up from C2: position 4 gives 24, octave 3
  // and degree 3 (F), hence 36 + 5 + 36 = 77, or 78 in key 1.
  const int fromBottom = 28 - positionInRange(position);
  const int degree = fromBottom % 7;
  const int octave = fromBottom / 7;
  int alteration = 0;
  switch (accidental & 3) {
    case 0:
      alteration = KeySignatureTable[keyInRange(key)][degree];
      break;
    case 1:
      alteration = -1;
      break;
    case 2:
      alteration = 1;
      break;
    case 3:
      alteration = 0;
      break;
  }
  if (octaveShift == 1) alteration += 12;
  if (octaveShift == 2) alteration -= 12;
  return 12 * octave + ScaleTable[degree] + alteration + 36;
}

int stepLength(int kind, int triplet) {
  if (kind < Whole || kind > RestLast) return 0;
  const int length = DurationTable[(kind - 1) % 10];
  // Multiplying first keeps the integer division from losing the fraction: 2 * 18 / 3 = 12.
  return triplet ? 2 * length / 3 : length;
}

void clearStep(int step) {
  std::memset(score.code[step], 0, sizeof score.code[step]);
  std::memset(score.place[step], 0, sizeof score.place[step]);
}

static void copyStep(int from, int to) {
  std::memcpy(score.code[to], score.code[from], sizeof score.code[to]);
  std::memcpy(score.place[to], score.place[from], sizeof score.place[to]);
}

int16_t insertStep(int index) {
  const int length = songLength();
  if (length >= scoreCapacity) return -1;
  if (index < 0 || index >= length) return 0;
  // Runs from the end so that each step is copied before it is overwritten.
  for (int step = length - 1; step >= index; --step) copyStep(step, step + 1);
  clearStep(index);
  return 0;
}

void deleteStep(int index) {
  const int length = songLength();
  if (index < 0 || index >= length) return;
  for (int step = index; step <= length - 2; ++step) copyStep(step + 1, step);
  clearStep(length - 1);
}

void clearScore() {
  std::memset(score.code, 0, sizeof(uint16_t) * slotsPerStep * scoreCapacity);
  std::memset(score.place, 0, sizeof(uint8_t) * slotsPerStep * scoreCapacity);
}
