// A MIDI note number written on the staff: the pitch position, the
// accidental and the octave shift that make a symbol sound that note, in
// the key signature in force.
//
// The key decides: a note the key gives is written without an accidental
// (in the key of one flat, B flat is a plain B; in that of seven sharps, C
// is B sharp). Any other note needs one: a white key's letter gets the
// natural sign, and a black key is the sharp of the letter below in key 0
// and the sharp keys, the flat of the letter above in the flat keys. The
// other way of writing a black key (the flat above where the sharp below
// comes first, and the reverse) is the alternative, for a step whose
// position of the first is taken. A note beyond the 29 positions is
// written an octave lower or higher with the octave-up or octave-down
// shift.
#pragma once

#include <cstdint>

struct NoteSpelling {
  int16_t position = 0;     // pitch position 0..28
  int16_t accidental = 0;   // 0 none (the key's), 1 flat, 2 sharp, 3 natural
  int16_t octaveShift = 0;  // 0 none, 1 one octave up, 2 one octave down
};

// The writing of `note` in `key` (0..14): the preferred one, or with
// `alternative` the other way of writing a black key that the key does not
// give. False when there is none: a note even the octave shifts cannot
// bring onto the staff, or no alternative.
bool spellNote(int note, int key, bool alternative, NoteSpelling& spelling);

// The key in force at a step: that of the last key-signature symbol in the
// steps up to it (the step's own included), as Play from the start and the
// screen take it; 0 when there is none.
int keyInForceAt(int step);
