// The song model: the Score of 1920 steps of eight slots, the song header
// and the editor's selections as types, the meaning of the stored values,
// pitches and lengths. The records of the run are in score/song.hpp.
#pragma once

#include <cstdint>

constexpr int scoreCapacity = 1920;  // steps: 40 pages of 48
constexpr int slotsPerStep = 8;
constexpr int stepsPerPage = 48;
constexpr int pageCount = scoreCapacity / stepsPerPage;
constexpr int pitchPositions = 29;  // 0 (C6) .. 28 (C2)

// The Score: two parallel arrays indexed by step and slot, obtained
// zero-filled at start-up. Slot i of step s is (code[s][i], place[s][i]).
struct Score {
  uint16_t (*code)[slotsPerStep] = nullptr;  // symbol codes, 1920 x 8
  uint8_t (*place)[slotsPerStep] = nullptr;  // place bytes, 1920 x 8
};

// One slot as a value.
struct ScoreSlot {
  uint16_t code = 0;  // symbol code; 0 = empty slot
  uint8_t place = 0;  // place byte
};

// Symbol kinds: bits 0-4 of a symbol code.
enum SymbolKind : int {
  Whole = 1,
  DottedHalf = 2,
  Half = 3,
  DottedQuarter = 4,
  Quarter = 5,
  DottedEighth = 6,
  Eighth = 7,
  DottedSixteenth = 8,
  Sixteenth = 9,
  ThirtySecond = 10,
  Rest = 11,  // 11..20: rests of the lengths of kinds 1..10
  RestLast = 20,
  Tie = 21,
  BarLine1 = 22,
  BarLine2 = 23,
  EditTool = 30,  // the palette's edit tool; never stored
  KeySignature = 31,
};

// Symbol code fields.
constexpr int codeKind(uint16_t code) { return code & 0x1F; }
constexpr int codeAccidental(uint16_t code) {
  return (code >> 8) & 3;
}  // 0 none, 1 flat, 2 sharp, 3 natural
constexpr int codeOctaveShift(uint16_t code) {
  return (code >> 10) & 3;
}  // 0 none, 1 up, 2 down; 3 counts as 0
constexpr int codeTriplet(uint16_t code) { return (code >> 12) & 1; }
constexpr int codeTieTarget(uint16_t code) { return code >> 15; }  // kept, never used
constexpr uint16_t makeSymbolCode(int kind, int accidental, int octaveShift, int triplet) {
  return uint16_t(kind + 256 * accidental + 1024 * octaveShift + 4096 * triplet);
}

// Place byte fields.
constexpr int placePosition(uint8_t place) {
  return place & 0x1F;
}  // pitch position, bar-line kind or key
constexpr int placeVariant(uint8_t place) { return (place >> 5) & 3; }
constexpr int placeStemDown(uint8_t place) { return place >> 7; }

constexpr bool isNoteKind(int kind) { return kind >= Whole && kind <= ThirtySecond; }
constexpr bool isRestKind(int kind) { return kind >= Rest && kind <= RestLast; }

// Lengths in ticks (48 to the quarter) of kinds 1..10; a rest uses the
// entry of its note, index (kind - 1) mod 10.
constexpr int DurationTable[10] = {192, 144, 96, 72, 48, 36, 24, 18, 12, 6};

// Semitone offsets of the scale degrees C, D, E, F, G, A, B.
constexpr int ScaleTable[7] = {0, 2, 4, 5, 7, 9, 11};

// Alterations of the degrees C D E F G A B for keys 0..14: odd keys carry
// (k + 1) / 2 sharps in the order F C G D A E B, even keys k / 2 flats in
// the order B E A D G C F.
constexpr int keyCount = 15;
constexpr int8_t KeySignatureTable[keyCount][7] = {
    {0, 0, 0, 0, 0, 0, 0},         //  0: none
    {0, 0, 0, 1, 0, 0, 0},         //  1: F#
    {0, 0, 0, 0, 0, 0, -1},        //  2: Bb
    {1, 0, 0, 1, 0, 0, 0},         //  3: F# C#
    {0, 0, -1, 0, 0, 0, -1},       //  4: Bb Eb
    {1, 0, 0, 1, 1, 0, 0},         //  5: F# C# G#
    {0, 0, -1, 0, 0, -1, -1},      //  6: Bb Eb Ab
    {1, 1, 0, 1, 1, 0, 0},         //  7: + D#
    {0, -1, -1, 0, 0, -1, -1},     //  8: + Db
    {1, 1, 0, 1, 1, 1, 0},         //  9: + A#
    {0, -1, -1, 0, -1, -1, -1},    // 10: + Gb
    {1, 1, 1, 1, 1, 1, 0},         // 11: + E#
    {-1, -1, -1, 0, -1, -1, -1},   // 12: + Cb
    {1, 1, 1, 1, 1, 1, 1},         // 13: + B#
    {-1, -1, -1, -1, -1, -1, -1},  // 14: + Fb
};

// A key as stored in a file may lie outside 0..14; such keys count as
// key 0 (no sharps or flats) wherever a key is looked up. The stored byte
// itself is kept.
constexpr int keyInRange(int key) { return key >= 0 && key < keyCount ? key : 0; }
// A pitch position 29..31 (possible only from a file) counts as 28, the
// lowest position, wherever a pitch is computed.
constexpr int positionInRange(int position) {
  return position < 0 ? 0 : position >= pitchPositions ? pitchPositions - 1 : position;
}

struct SongHeader {
  int16_t tempo = 120;  // quarter notes a minute, 16..208
  int16_t channel = 0;  // MIDI channel 0..15, shown + 1
  int16_t voice = 0;    // program 0..127, shown + 1
};

constexpr int tempoMinimum = 16;
constexpr int tempoMaximum = 208;
constexpr int channelMaximum = 15;
constexpr int voiceMaximum = 127;

struct EditorState {
  int16_t editMode = 0;       // edit tool: 0 erase, 1 insert step, 2 delete step
  int16_t keySignature = 0;   // key 0..14 of the key-signature tool and of audition
  int16_t stemDirection = 1;  // +1 stems up, -1 stems down
  int16_t triplet = 0;        // 0, 1
  int16_t accidental = 0;     // 0..3 as in the symbol code
  int16_t octaveShift = 0;    // 0..2 as in the symbol code
  int16_t page = 0;           // page on view, 0..39
  int16_t pageChanged = 0;    // set while a page operation draws a page
  int16_t playStartStep = 0;  // step the Play command starts from
};

// MIDI note number of a pitch position with an accidental (0..3), an octave
// shift (0..3, 3 counting as 0) and a key.
int notePitch(int position, int accidental, int octaveShift, int key);
// Length in ticks of kinds 1..20, two thirds of it (truncated) for a
// triplet; 0 for every other kind.
int stepLength(int kind, int triplet);
