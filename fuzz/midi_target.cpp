/*
 * Plays the input as keys into an emptied song, the first byte choosing the tool, then scans the
 * Score to see that only well-formed symbols were entered.
 */
#include <cstdint>

#include "app/session.hpp"
#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"

namespace fuzzing {

namespace {
// The tools a key may meet: the palette row's kinds, the key signature and
// the edit tool.
constexpr int16_t toolOf(uint8_t b) {
  // b % 25 + 1 runs from 1 to 25: byte 22 gives tool 23, byte 23 gives 30, byte 24 gives 31, and
  // byte 25 is tool 1 again.
  const int16_t k = int16_t(b % 25 + 1);
  return k <= 23 ? k : k == 24 ? int16_t(30) : int16_t(31);
}
}  // namespace

void midiKeysTarget(const uint8_t* data, size_t size) {
  if (size == 0) return;
  fuzzMachine(true);
  // The editor stays up from one input to the next, so the symbols of the last run are cleared
  // first.
  sessionClearScore();
  const int step = sessionPlayKeys(toolOf(data[0]), 0, data + 1, size - 1);
  check(step >= 0 && step < 1920, "the cursor stays within the song");
  const Score& score = sessionScore();
  for (int s = 0; s < 1920; ++s) {
    uint32_t positions = 0;
    for (int i = 0; i < slotsPerStep; ++i) {
      const uint16_t code = score.code[s][i];
      if (code == 0) continue;
      const int kind = codeKind(code), p = placePosition(score.place[s][i]);
      check(isNoteKind(kind) || isRestKind(kind) || kind == Tie, "keys enter notes, rests, ties");
      check(p < pitchPositions, "on a position of the staff");
      check(codeOctaveShift(code) != 3, "with an octave shift the editor writes");
      check(!(positions & 1u << p), "no two symbols of a step share a position");
      positions |= 1u << p;
    }
  }
}

}  // namespace fuzzing
