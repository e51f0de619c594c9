// The song's history: every change to the Score, the song header and the
// song's name, kept so that undo (Ctrl+Z) takes it back and redo (Ctrl+Y)
// makes it again.
//
// A change is what one click did to the song: a symbol placed, changed or
// removed in a step, a step inserted or deleted, one press of a spinner
// (however long it repeats), or the whole song replaced by a load or an
// erase. Each is kept as what changed, not as a copy of the Score: the
// slots of the steps that changed, each as the XOR of its code and place
// before and after (so the same record takes the slot either way), the
// header's XOR, the names before and after a load or an erase; a step
// inserted is kept by its index, a step deleted with its eight slots.
//
// The records lie one after another in one block of the heap, oldest
// first, each ending in its own length so that undo can walk back. Undo
// steps back over a record, redo forward; a new change drops the records
// that could still be redone. When the block is full the oldest records
// go; every change fits it. Without the block (memory was short) the
// history keeps nothing, and the song's saved state is still followed.
//
// Every change to the song goes through here, so the history follows the
// song exactly: a record is only ever applied to the song it was made on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "score/song.hpp"

// The block the records are kept in: under one segment of 64 KB, as the
// program's other large buffers. A click's change takes 24 to 51 bytes, so
// it holds the last 1250 changes and more; a load or an erase takes 3 bytes
// for each step that differs and 3 for each slot that does (a whole song
// of 1920 full steps over an empty one: about 52,000 bytes). With the block the
// editor holds 124 KB of its 480 KB heap; the largest playback the Play
// command compiles needs about 200 KB more.
constexpr size_t historyStoreBytes = 64000;

// Obtains the block (false when memory is short: then nothing can be
// undone) and starts the history of the empty song, which counts as saved.
bool historyCreate();
void historyRelease();
// Forgets the block without releasing it: the run ended from inside a poll
// and the heap goes with the machine.
void historyForget();

// enterSymbol (same arguments), its change kept.
void historyEnterSymbol(int16_t j, int16_t p, int16_t k, int16_t s);
// The same for a note of a chord keyed on a MIDI keyboard: with
// `sameChord`, when the last change is the chord's, in this step, this
// note joins that change, so the chord is taken back as one.
void historyEnterKeyed(int16_t j, int16_t p, int16_t k, int16_t s, bool sameChord);
// headerStep (same arguments), its change kept. A step that continues the
// press of the spinner stepped last is part of that press's change.
void historyHeaderStep(int16_t tempoStep, int16_t channelStep, int16_t voiceStep, bool samePress);
// Called just before a load or an erase replaces the song: the Score by
// these arrays (nullptr: an empty Score), the header by this one and the
// name oldName by newName.
void historyReplaceSong(const uint16_t (*code)[slotsPerStep], const uint8_t (*place)[slotsPerStep],
                        const SongHeader& header, const char* oldName, const char* newName);
// The song is now as it was loaded or saved.
void historyMarkSaved();

// Takes back the last change, or makes the last change taken back again,
// and draws what changed: the page on view when the change lies there,
// otherwise the change's page, turned to; the header values; the song's
// name after a load or an erase. Called with the pointer shown; false when
// there was nothing to take back or to make again.
bool historyUndo();
bool historyRedo();

// True when the song differs from the one last loaded or saved (or begun
// at start-up). An empty Score under the new song's header has nothing to
// lose and never counts as unsaved.
bool historyUnsaved();
// Changes made since start-up, less those taken back: it moves with every
// change, undo and redo.
int32_t historyPosition();
// Counts every change of the song: each change, undo and redo, and each
// step a spinner press adds to its change.
uint32_t historyChanges();

// What the history holds now, for tests: the bytes of its records, and
// how many changes can be taken back and made again.
size_t historyBytesUsed();
int historyUndoable();
int historyRedoable();
