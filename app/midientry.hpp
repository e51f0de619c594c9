// Step entry from a MIDI keyboard: a key pressed places the chosen value at
// its pitch in the step under the column cursor, the very symbol a click at
// that place would make (enterSymbol, with the palette's selections); when
// every key is up the cursor moves on to the next step.
//
// - A note tool: each key a note of the chosen value, written as the key
//   signature in force at the step writes it (score/spelling.hpp), with
//   the triplet mark and stem direction of the palette; the palette's
//   accidental and octave buttons do not count, the spelling decides. Keys
//   held together are one chord in the step, as many as its free slots
//   take, and one change for undo. A key whose position is taken in the
//   step is written the other way when it is a black key and that position
//   is free, else it only sounds.
// - The tie tool: each key a tie at its position, the same way.
// - A rest tool: the first key places the rest (at the key's position,
//   brought onto the staff), the others of the chord only sound.
// - The bar lines, the key signature and the edit tool: keys only sound.
//
// Every key sounds while held (playback/thru.hpp). Keys that come while a
// click's operation runs (a play, a prompt, a held button) neither enter
// nor sound, and keys held then count as let go.
#pragma once

#include <cstdint>

constexpr int midiKeys = 128;

struct MidiEntryState {
  bool held[midiKeys] = {};  // keys down that count
  int16_t heldCount = 0;
  int16_t chordStep = -1;   // step the keys held now have entered into; -1 none
  bool restPlaced = false;  // the chord's rest is in chordStep
};
extern MidiEntryState midiEntry;
void midiEntryReset();

// Looks for the keyboard's input board: once, as the main loop begins.
void midiEntryStart();
// One key pressed or let go, entered and sounded.
struct MidiKey;
void midiEntryKey(const MidiKey& key);
// At the end of each pass of the main loop: the keys that came.
// `operationRan` when a button was down, that is, a click's operation ran
// in the pass.
void midiEntryPass(bool operationRan);
