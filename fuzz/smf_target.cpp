/*
 * Imports the input as a standard MIDI file and proves the song twice: its steps are checked in
 * memory against the rules of note entry, then it is written out as a song file and read back
 * through the editor's own reader. The second half takes any imported song, so the MusicXML target
 * ends in it as well. A refused input ends the run early, but only with a reason given.
 */
#include <string>
#include <vector>

#include "app/session.hpp"
#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"
#include "tools/import/midi_import.hpp"
#include "tools/import/smf_reader.hpp"

namespace fuzzing {

namespace {

// Wider than what keys may enter: bar lines and key signatures are stored kinds too.
constexpr bool isStoredKind(int kind) {
  return isNoteKind(kind) || isRestKind(kind) || kind == Tie || kind == BarLine1 ||
         kind == BarLine2 || kind == KeySignature;
}

// The steps keep the rules note entry keeps: known symbols only, on the
// staff's positions, no two on one position, a bar line or key signature
// alone in slot 0.
void checkSteps(const songtools::ImportedSong& song) {
  check(song.steps.size() <= size_t(scoreCapacity), "an imported song fits the Score");
  for (const auto& step : song.steps) {
    bool used[32] = {};
    int symbols = 0;
    for (int i = 0; i < slotsPerStep; ++i) {
      const ScoreSlot& s = step[size_t(i)];
      if (s.code == 0) continue;
      ++symbols;
      const int kind = codeKind(s.code);
      check(isStoredKind(kind), "an imported step holds only symbols the editor writes");
      if (kind == BarLine1 || kind == BarLine2 || kind == KeySignature) {
        check(i == 0, "a bar line or key signature stands in slot 0");
        // The place byte is no staff position for these kinds: a key signature holds its key's
        // number there, a bar line repeats its own kind. The position checks below are therefore
        // passed over.
        check(kind == KeySignature ? s.place < keyCount : s.place == kind,
              "a bar line or key signature has its place byte");
        continue;
      }
      const int p = placePosition(s.place);
      // Must come before used[p], as p is the index there.
      check(p < pitchPositions, "an imported symbol lies on the staff");
      check(!used[p], "no two symbols of a step share a position");
      used[p] = true;
      check(codeOctaveShift(s.code) != 3, "no octave shift 3");
    }
    check(symbols > 0, "no imported step is empty");
    // Bar lines and key signatures were refused in every other slot above, so looking at slot 0 is
    // enough to find one.
    const int kind0 = codeKind(step[0].code);
    if (kind0 == BarLine1 || kind0 == BarLine2 || kind0 == KeySignature)
      check(symbols == 1, "a bar line stands alone");
  }
}

}  // namespace

// checkSteps goes first because it bounds the song's length by scoreCapacity, the size of the
// arrays indexed by step below.
void checkImportedSong(const songtools::ImportedSong& song) {
  checkSteps(song);
  // The editor reads the song as written, whole and step for step.
  fuzzMachine();
  const std::string text = songtools::songFileText(song);
  putFile("IMPORT.SDT", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  // Static, so that the two arrays are allocated once for the process and not for each input.
  static std::vector<uint16_t[slotsPerStep]> code(scoreCapacity);
  static std::vector<uint8_t[slotsPerStep]> place(scoreCapacity);
  SongHeader header;
  check(songFileRead("IMPORT.SDT", code.data(), place.data(), header) == SongFileWhole,
        "the editor reads an imported song whole");
  check(header.tempo == song.header.tempo && header.channel == song.header.channel &&
            header.voice == song.header.voice,
        "the editor reads an imported song's header as written");
  // The length is compared before the symbols, so a song cut short or run on is told as such.
  check(songLengthOf(code.data()) == int(song.steps.size()),
        "the editor reads every imported step");
  for (size_t s = 0; s < song.steps.size(); ++s) {
    for (int i = 0; i < slotsPerStep; ++i)
      check(code[s][i] == song.steps[s][size_t(i)].code, "the editor reads the imported symbols");
  }
}

void smfImportTarget(const uint8_t* data, size_t size) {
  songtools::Smf smf;
  std::string error;
  if (!songtools::readSmf(std::vector<uint8_t>(data, data + size), smf, error)) {
    check(!error.empty(), "a refused file is refused with a reason");
    return;
  }
  // In a MIDI file's header a division with the top bit set counts by SMPTE frames instead: 480
  // passes here, 0 and 0x8000 do not.
  check(smf.division > 0 && smf.division < 0x8000, "a file read counts ticks a quarter note");
  songtools::ImportedSong song;
  if (!songtools::importSmf(smf, {}, song, error)) {
    check(!error.empty(), "a refused import is refused with a reason");
    return;
  }
  checkImportedSong(song);
}

}  // namespace fuzzing
