// The Score as notation in time, for the exports that keep the notation
// (the MusicXML file, the bar markers and key signatures of the MIDI
// file): every note and rest at the tick Play starts it, with its written
// length and its pitch spelled as the editor writes it, the ties as Play
// pairs them, the bar lines that divide the song into measures and the
// key signatures at their ticks.
//
// The ticks are those of Play's event list: a step starts where the step
// before it ends, a step that takes no time (a bar line, a key signature)
// stands at the tick of the step that follows it.
#pragma once

#include <cstdint>
#include <vector>

namespace songtools {

struct TimelineNote {
  int step = 0, slot = 0;
  uint32_t start = 0;  // tick
  int length = 0;      // written ticks: the kind's, two thirds of it for a triplet
  bool rest = false;
  int value = 0;  // note kind 1..10 (Whole .. ThirtySecond); a rest's note kind
  bool triplet = false;
  int position = 0;       // pitch position 0..28
  int staff = 1;          // 1 treble (positions 0..14), 2 bass (15..28)
  bool stemDown = false;  // drawn with the lower form of its glyph
  // Notes only:
  int midi = 0;           // the note number Play sounds
  int degree = 0;         // 0..6: C D E F G A B
  int octave = 4;         // octave number (middle C begins octave 4), octave shift applied
  int alter = 0;          // semitones the key or the accidental adds: -1, 0, +1
  int accidental = 0;     // as written: 0 none (the key applies), 1 flat, 2 sharp, 3 natural
  bool tieStart = false;  // a tie goes on to a later note at this position
  bool tieStop = false;   // a tie comes from an earlier note
};

struct TimelineBar {
  int step = 0;
  uint32_t time = 0;
  bool doubleBar = false;  // the second bar-line glyph
};

struct TimelineKey {
  int step = 0;
  uint32_t time = 0;
  int key = 0;  // KeySignatureTable row 0..14
};

struct ScoreTimeline {
  std::vector<TimelineNote> notes;  // notes and rests in step and slot order
  // The bar lines that end a measure: a bar line at the tick where the
  // previous measure began (at the start of the song, or right after
  // another bar line) divides nothing and is left out; a double one among
  // them makes the bar line it stands with double. The last may stand at
  // `end`, closing the last measure.
  std::vector<TimelineBar> bars;
  std::vector<TimelineKey> keys;  // the key signatures, in step order
  uint32_t end = 0;               // where the last note or rest ends
};

// The timeline of the Score's first `length` steps, played from step 0
// (`stepTimes` from sessionStepTimes of that play).
ScoreTimeline scoreTimeline(int length, const std::vector<uint32_t>& stepTimes);

// Sharps (> 0) or flats (< 0) of a key 0..14.
int keyFifths(int key);

}  // namespace songtools
