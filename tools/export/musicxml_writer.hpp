// A song as a MusicXML 4.0 partwise score: one part on a grand staff
// (treble staff 1, bass staff 2, each note on the staff its pitch
// position lies on: 0..14 treble, 15..28 bass), 48 divisions a quarter
// note, the score's own tick.
//
// - Measures are the spans between the song's bar lines; the second
//   bar-line glyph ends its measure as the editor draws it, thin and
//   thick (light-heavy); a single bar line that closes the song is
//   written as one (regular).
// - The song has no time signature of its own. Each measure shows its own
//   length as one, written where the length changes: in quarters (3/4),
//   or in eighths, sixteenths, 32nds or 64ths when the length needs them
//   (5/8). A length no such fraction gives (triplets can make one) keeps
//   the signature before it and the measure stands irregular.
// - Notes keep the spelling the editor shows: the letter of the pitch
//   position, the written accidental or else the key's, the octave shift
//   applied; the pitch is the one Play sounds. Stems go as drawn.
// - Each of the ten values with its dot, and its triplet (3 in the time of
//   2) as a tuplet; a note or rest that runs past the end of its measure
//   goes on tied into the next. Ties as Play pairs them. Rests stand where
//   the editor draws them (display-step and display-octave: the pitch
//   position read in the staff's clef).
// - Beams by beat: the eighths and shorter notes of a voice that follow
//   one another inside one quarter-note beat of their measure are beamed,
//   one beam for each flag (a hook where a note alone has more).
// - Notes of one staff that start together with one value form a chord;
//   notes of one staff that overlap otherwise are put in further voices
//   (1..4 treble, 5..8 bass).
// - Key signatures where they stand; the speed Play keeps as a metronome
//   mark and a sound tempo (Play's quarter lasts 57,600,000 / tempo µs:
//   tempo 120 is 125 quarter notes a minute); the song's name as the
//   title; channel and voice as the part's MIDI instrument.
#pragma once

#include <string>

#include "tools/export/score_timeline.hpp"

namespace songtools {

struct MusicXmlSong {
  ScoreTimeline timeline;
  std::string title;  // UTF-8
  int tempo = 120;    // quarter notes a minute
  int channel = 0;    // 0..15
  int voice = 0;      // program 0..127
};

std::string musicXmlScore(const MusicXmlSong& song);

// A duration in ticks as the written values that make it, longest first
// and tied together: plain values down to the 64th, and triplet values
// (3 in the time of 2) for what plain values cannot make. Exposed for the
// tests.
struct WrittenValue {
  int ticks = 0;
  const char* type = "";  // MusicXML note type: "whole", "half", ...
  bool dot = false;
  bool triplet = false;
};
std::vector<WrittenValue> writtenValues(int ticks);

}  // namespace songtools
