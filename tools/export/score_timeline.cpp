/*
 * Walks the score step by step and slot by slot and builds the lists of notes, bars and keys,
 * carrying the current key and the start of the current measure along. Ties are only collected on
 * the way; pairTie marks the notes they join afterwards, finding the later one through an index by
 * step and slot.
 */
#include "tools/export/score_timeline.hpp"

#include <algorithm>

#include "app/session.hpp"

namespace songtools {

namespace {

bool isNoteAt(int step, int slot, int position) {
  return isNoteKind(codeKind(sessionScore().code[step][slot])) &&
         positionInRange(placePosition(sessionScore().place[step][slot])) == position;
}

// A tie at step j, position p joins the nearest earlier note at p to the
// first note at p in a later step, as Play sounds them: the later one
// starts no sound of its own. Notes of different pitches are not tied.
// `index` gives the entry of notes for each step and slot (-1: none).
void pairTie(std::vector<TimelineNote>& notes, const std::vector<int>& index, int j, int p,
             int length) {
  TimelineNote* later = nullptr;
  for (int s = j + 1; s < length && !later; ++s) {
    for (int i = 0; i < slotsPerStep && !later; ++i) {
      const int at = index[size_t(s * slotsPerStep + i)];
      if (isNoteAt(s, i, p) && at >= 0) later = &notes[size_t(at)];
    }
  }
  if (!later) return;
  // Going backwards meets the nearest earlier note at p first. The search ends there even if its
  // pitch differs, so a tie never reaches past it.
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    if (it->rest || it->step >= j || it->position != p) continue;
    if (it->midi == later->midi) {
      it->tieStart = true;
      later->tieStop = true;
    }
    return;
  }
}

}  // namespace

int keyFifths(int key) {
  key = keyInRange(key);
  // Odd keys are sharps, even ones flats: 3 gives 2, 4 gives -2, and 0 gives 0.
  return key % 2 == 1 ? (key + 1) / 2 : -(key / 2);
}

ScoreTimeline scoreTimeline(int length, const std::vector<uint32_t>& stepTimes) {
  ScoreTimeline t;
  const Score& score = sessionScore();
  // Each step read below needs its start time, so steps without one are left out.
  length = std::min(length, int(stepTimes.size()));
  int key = 0;  // as Play from step 0: the key symbols in slot order
  uint32_t measureStart = 0;
  std::vector<std::pair<int, int>> ties;  // step, position
  for (int j = 0; j < length; ++j) {
    const uint32_t at = stepTimes[size_t(j)];
    for (int i = 0; i < slotsPerStep; ++i) {
      const uint16_t code = score.code[j][i];
      if (code == 0) continue;
      const uint8_t place = score.place[j][i];
      const int kind = codeKind(code);
      const int p = positionInRange(placePosition(place));
      if (kind == KeySignature) {
        key = place;
        t.keys.push_back({j, at, keyInRange(key)});
      } else if (kind == BarLine1 || kind == BarLine2) {
        if (at > measureStart) {
          t.bars.push_back({j, at, kind == BarLine2});
          measureStart = at;
        } else if (kind == BarLine2 && !t.bars.empty() && t.bars.back().time == at) {
          t.bars.back().doubleBar = true;
        }
      } else if (kind == Tie) {
        ties.push_back({j, p});
      } else if (isNoteKind(kind) || isRestKind(kind)) {
        TimelineNote n;
        n.step = j;
        n.slot = i;
        n.start = at;
        n.rest = isRestKind(kind);
        // Rest itself maps to 1, so notes and rests share the same rows of DurationTable.
        n.value = n.rest ? kind - (Rest - 1) : kind;
        n.triplet = codeTriplet(code) != 0;
        const int full = DurationTable[n.value - 1];
        n.length = n.triplet ? full * 2 / 3 : full;
        n.position = p;
        n.staff = p <= 14 ? 1 : 2;
        n.stemDown = placeStemDown(place) != 0;
        if (!n.rest) {
          const int accidental = codeAccidental(code);
          const int shift = codeOctaveShift(code);
          n.midi = notePitch(p, accidental, shift, keyInRange(key));
          // Positions count downwards, seven to an octave: 14 gives degree 0 in octave 4, middle
          // C, and 13 the D above it.
          n.degree = (28 - p) % 7;
          n.octave = (28 - p) / 7 + 2 + (shift == 1 ? 1 : shift == 2 ? -1 : 0);
          n.accidental = accidental;
          n.alter = accidental == 1   ? -1
                    : accidental == 2 ? 1
                    : accidental == 3 ? 0
                                      : KeySignatureTable[keyInRange(key)][n.degree];
        }
        t.end = std::max(t.end, n.start + uint32_t(n.length));
        t.notes.push_back(n);
      }
    }
  }
  std::vector<int> index(size_t(length) * slotsPerStep, -1);
  for (size_t n = 0; n < t.notes.size(); ++n)
    index[size_t(t.notes[n].step * slotsPerStep + t.notes[n].slot)] = int(n);
  // A tie's later note lies in a later step, and pairTie holds pointers into t.notes, so this
  // waits until the vector has stopped growing.
  for (const auto& [step, position] : ties) pairTie(t.notes, index, step, position, length);
  return t;
}

}  // namespace songtools
