// The song an import makes, and what the SMF and the MusicXML imports
// write it with alike: the score's grid of 48 ticks a quarter note, the
// written values, the spelling of a note number on the staff in a key,
// the "bar B beat X" of a report, the reports both give, and the step
// writer that times steps as Play does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/session.hpp"

namespace songtools {

struct ImportedSong {
  SongHeader header;
  std::vector<std::array<ScoreSlot, slotsPerStep>> steps;
  std::vector<std::string> report;  // "bar B beat X: what"
};

// The song as the editor's save command writes it.
std::string songFileText(const ImportedSong& song);

// ---- The grid ----

constexpr int quarter = 48;  // the score's ticks a quarter note
constexpr int wholeTicks = 192;
// A step lasts a whole note at most, so 1,920 steps never reach further.
constexpr uint32_t reachableTicks = uint32_t(scoreCapacity) * wholeTicks;
// Longer notes are held for eight whole notes, tied.
constexpr int longestNote = 8 * wholeTicks;
// Where a rest goes when nothing else places it: the middle lines first,
// then outwards.
constexpr int restPositionsInOrder[] = {8, 20, 4, 24, 10, 18, 6,  22, 12, 16, 2,  26, 14, 0, 28,
                                        1, 3,  5, 7,  9,  11, 13, 15, 17, 19, 21, 23, 25, 27};
constexpr int trebleRest = 8, bassRest = 20;  // the middle lines

// The first of restPositionsInOrder not yet used; -1 when all are.
int freeRestPosition(const bool (&used)[pitchPositions]);

// The stem the editor gives a note at `position` of its own accord: down
// from the middle line of each staff upwards.
constexpr bool stemDownAt(int position) {
  return position <= 8 || (position >= 15 && position <= 20);
}

// ---- Written values ----

// A written value: a note kind 1..10, the triplet flag, its ticks.
struct Value {
  int kind = 0;
  bool triplet = false;
  int ticks = 0;
};

// Every value, each kind plain and then as a triplet.
extern const std::vector<Value> Values;

// The longest value not above `ticks` that leaves a remainder rests can
// still fill (0, or 4 ticks and more), plain before triplet; ticks 0 when
// there is none (ticks below 4, or odd and out of reach).
Value restValue(int ticks);

// The values that make `ticks` (4 or more) exactly, longest first; empty
// when they cannot (an odd number of ticks: every value is even).
std::vector<Value> valuesMaking(int ticks);

// ---- Keys and spelling ----

// Key signatures by sharps (> 0) or flats (< 0), as the editor numbers
// keys (0..14).
int keyOfFifths(int fifths);

// A place on the staff: position 0..28, written accidental, octave shift.
struct Spelling {
  int position = 0, accidental = 0, shift = 0;
};

// A note number on the staff in a key, without an octave shift: the key's
// own note, else a natural, else the sharp or flat the key leans to, each
// only where it lies on the 29 positions. false beyond them.
//
// This is not the rule the editor spells a MIDI keyboard's keys by (that
// takes the key's note or the natural first and brings it onto the staff
// with an octave shift): at the staff's two ends this one writes another
// name on the staff instead (C2 in the key of seven sharps is a C natural,
// not a B sharp an octave down), which the imports have always done.
bool spellOnStaff(int note, int key, Spelling& out);

// A note number on the staff, else with an octave shift, else moved by
// octaves towards middle C until one of the two fits; `octaves` says how
// far it was moved (up > 0).
Spelling spellMoved(int note, int key, int& octaves);

// "C4", "F#2": a note number's name.
std::string noteName(int midi);

// ---- Reports ----

// "bar B beat X" of a tick, by where the measures begin (ticks, in
// order); a tick between beats as a fraction of a quarter note.
std::string whereIn(const std::vector<uint32_t>& barStarts, uint32_t t);

// What both imports report alike.
extern const char* const beyondReachReport;  // a note past what 1,920 steps reach
std::string tempoOutsideReport(int tempo, int kept);
std::string tempoChangeReport(int tempo, int kept);
std::string movedOntoGridReport(const std::string& what, double ticks);
std::string octavesMovedReport(int midi, int octaves);
std::string sharesPlaceReport(int midi);
std::string leftOutReport(int notes);  // more than eight notes at once

// ---- Steps ----

// How restUntil fills a silence. The two imports have always filled
// their silences each its own way, and their songs are kept as they were.
enum class RestFill {
  // Each rest the longest value that leaves what rests can still fill
  // (the SMF import: its ticks can be odd).
  Exact,
  // The same over at most a whole note of the silence, taken down to an
  // even tick (the MusicXML import): a silence of just over a whole note
  // gets a whole rest and ends up to 3 ticks short.
  WholeAtMost,
};

// Writes a song step by step as Play will time it: the voice timers of
// Play's first pass (a step lasts until the first of its sounding or
// resting symbols ends), never more than eight of them at once; at 1,920
// steps the song is full, which it reports once.
class StepWriter {
 public:
  StepWriter(ImportedSong& song, std::vector<uint32_t> barStarts, RestFill fill)
      : song_(song), barStarts_(std::move(barStarts)), fill_(fill) {}

  uint32_t now() const { return time_; }
  int running() const { return int(timers_.size()); }
  int shortestRunning() const;

  // "bar B beat X: what" into the song's report.
  void report(uint32_t t, const std::string& what);

  // A step of symbols that take no time (a bar line, a key signature,
  // ties); false once the song is full.
  bool zeroTimeStep(const std::vector<ScoreSlot>& slots);
  // A step of notes and rests with their lengths; time goes on by the
  // shortest timer.
  bool timedStep(const std::vector<ScoreSlot>& slots, const std::vector<int>& lengths);
  // Rests on the treble staff's middle line from now until `t`, or until
  // 2 ticks before it: no rest is that short.
  bool restUntil(uint32_t t);

 private:
  bool room();

  ImportedSong& song_;
  std::vector<uint32_t> barStarts_;
  RestFill fill_;
  std::vector<int> timers_;
  uint32_t time_ = 0;
  bool cutReported_ = false;
};

}  // namespace songtools
