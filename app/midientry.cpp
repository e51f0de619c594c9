#include "app/midientry.hpp"

#include <initializer_list>

#include "app/history.hpp"
#include "app/mainloop.hpp"
#include "input/midiinput.hpp"
#include "input/mouse.hpp"
#include "playback/thru.hpp"
#include "score/entry.hpp"
#include "score/spelling.hpp"
#include "score/song.hpp"

MidiEntryState midiEntry;

void midiEntryReset() { midiEntry = {}; }

namespace {

constexpr int middleC = 60;

int16_t cursorStep() { return int16_t(stepsPerPage * editorState.page + loopState.cursorPageStep); }

bool positionTaken(int s, int p) {
  for (int i = 0; i < slotsPerStep; ++i) {
    if (score.code[s][i] != 0 && placePosition(score.place[s][i]) == p) return true;
  }
  return false;
}

bool stepFull(int s) {
  for (int i = 0; i < slotsPerStep; ++i) {
    if (score.code[s][i] == 0) return false;
  }
  return true;
}

// Where a key's symbol goes in step s: its spelling, the other one for a
// black key whose first position is taken; false when neither is free.
bool freeSpelling(uint8_t note, int s, NoteSpelling& spelling) {
  const int key = keyInForceAt(s);
  for (bool alternative : {false, true}) {
    if (spellNote(note, key, alternative, spelling) && !positionTaken(s, spelling.position)) {
      return true;
    }
  }
  return false;
}

// A rest stands at the key's position, brought onto the staff, without an
// accidental or an octave shift.
NoteSpelling restSpelling(uint8_t note, int s) {
  NoteSpelling spelling;
  if (!spellNote(note, keyInForceAt(s), false, spelling)) {
    spelling.position = int16_t(note < middleC ? pitchPositions - 1 : 0);
  }
  spelling.accidental = spelling.octaveShift = 0;
  return spelling;
}

// The click's own entry, with the spelling's accidental and octave shift
// standing in for the palette's buttons while it runs.
void enterSpelled(int16_t k, const NoteSpelling& spelling, int16_t s, bool sameChord) {
  const int16_t accidental = editorState.accidental, octaveShift = editorState.octaveShift;
  editorState.accidental = spelling.accidental;
  editorState.octaveShift = spelling.octaveShift;
  const int16_t j = int16_t(s % stepsPerPage);
  mouseHide();
  if (isRestKind(k)) {
    historyEnterSymbol(j, spelling.position, k, s);
  } else {
    historyEnterKeyed(j, spelling.position, k, s, sameChord);
  }
  mouseShow();
  editorState.accidental = accidental;
  editorState.octaveShift = octaveShift;
}

void enterKey(uint8_t note) {
  const int16_t k = loopState.currentSymbol;
  if (loopState.paletteMode != PaletteModeRow || k < Whole || k > Tie) return;
  const int16_t s = cursorStep();
  const bool sameChord = midiEntry.chordStep == s;
  if (stepFull(s) || (isRestKind(k) && sameChord && midiEntry.restPlaced)) return;
  NoteSpelling spelling;
  if (isRestKind(k)) {
    spelling = restSpelling(note, s);
    if (positionTaken(s, spelling.position)) return;
    midiEntry.restPlaced = true;
  } else if (!freeSpelling(note, s, spelling)) {
    return;
  }
  enterSpelled(k, spelling, s, sameChord);
  midiEntry.chordStep = s;
}

void keyDown(uint8_t note) {
  thruKeyDown(note);
  if (midiEntry.held[note]) return;  // pressed again without a release between
  midiEntry.held[note] = true;
  ++midiEntry.heldCount;
  enterKey(note);
}

// The last key up: the cursor moves on from the step the chord went into.
void keyUp(uint8_t note) {
  thruKeyUp(note);
  if (!midiEntry.held[note]) return;
  midiEntry.held[note] = false;
  if (--midiEntry.heldCount > 0) return;
  const int16_t entered = midiEntry.chordStep;
  midiEntry.chordStep = -1;
  midiEntry.restPlaced = false;
  if (entered >= 0 && entered + 1 < scoreCapacity) moveColumnCursorTo(int16_t(entered + 1));
}

}  // namespace

void midiEntryStart() {
  midiEntry = {};
  midiInputStart();
}

void midiEntryPass(bool operationRan) {
  if (!midiInput.present) return;
  MidiKey key;
  if (operationRan) {
    // What came while the operation ran is passed over, and the keys held
    // then are let go.
    while (midiInputNextKey(key)) {
    }
    thruLetGo();
    midiEntry = {};
    return;
  }
  while (midiInputNextKey(key)) midiEntryKey(key);
}

void midiEntryKey(const MidiKey& key) {
  if (key.note >= midiKeys) return;
  if (key.down) {
    keyDown(key.note);
  } else {
    keyUp(key.note);
  }
}
