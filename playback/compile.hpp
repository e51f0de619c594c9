// Event compilation: the Score turned into the ready-made MIDI byte groups
// of playbuf that the timer interrupt sends, in four passes.
//
//   1. step tables: per step, the note number and gate of each non-empty
//      slot and the length of the step, ties and key signatures resolved
//   2. event list `song`: an on-event and an off-event per sounding slot,
//      with absolute times in ticks (48 to the quarter note)
//   3. sort by time, in place
//   4. grouping: events of equal time packed into 32-byte PlayGroup
//      records, with the delay from the previous group in timer interrupts
//
// All timing work is done here, before playback starts; the interrupt
// handler only compares a counter with each group's delay.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/playsettings.hpp"
#include "playback/compiled.hpp"
#include "score/song.hpp"

// Copies the SongHeader into playSettings. Channel and voice are kept in
// 0..15 and 0..127 so that they can only ever make the status and
// program-change bytes they stand for.
void takePlaySettings();

// The buffers of the play under way: the step tables of pass 1, for one
// Play command, and the compiled song, from the compilation to the end of
// the playback. Element 0 of `song` is all zero (the time origin); record
// 0 of `playbuf` is all zero and never sent. In the step tables, entries
// 0.. of a step are its non-empty slots in slot order (an empty slot takes
// no entry); the other entries stay 0.
struct PlayBuffers {
  NoteEvent* song = nullptr;
  PlayGroup* playbuf = nullptr;
  uint16_t eventCount = 0;                        // elements of song, element 0 included
  uint16_t groupCount = 0;                        // groups of playbuf, records 1..groupCount
  uint8_t (*stepNotes)[slotsPerStep] = nullptr;   // note numbers, 0 = silent
  uint16_t (*stepGates)[slotsPerStep] = nullptr;  // sounding lengths in ticks
  uint16_t* stepTicks = nullptr;                  // ticks to the next step
  int stepTableSteps = 0;                         // steps the tables hold
};
extern PlayBuffers playBuffers;
// The record as at start-up: nothing obtained.
void playBuffersReset();

// Sorts the first count elements of an event list by time. The order in
// which equal-time events come out decides the order their bytes are sent
// in, so this is one particular gap-halving exchange sort and no other.
void sortEventsByTime(NoteEvent* list, uint32_t count);

// ---- Pass 1: the step tables (stepNotes, stepGates, stepTicks) ----

// Obtains the three tables zero-filled for the given number of steps;
// false (with nothing kept) when memory is short.
bool stepTablesObtain(int steps);
void stepTablesRelease();

// Fills the step tables of steps start..length-1 of the Score (the tables
// must hold length steps). With showProgress the "MAKE STEP" line is
// printed for each step.
void buildStepTables(int start, int length, bool showProgress);

// Pass 1 as Play begins it: the step tables obtained for the Score's
// songLength() steps and filled from step `start`. false, with nothing
// obtained and nothing shown, when memory is short.
bool stepTablesFrom(int start, bool showProgress);

// Where the steps of the step tables stand in time, as pass 2 places
// them: walked step after step from step 0, the first sounding or resting
// entry of a step carries the step's length; a step with none takes no
// time and stands where the next one begins.
struct StepClock {
  uint32_t nextStart = 0;  // tick at which the next step of a length begins
  uint32_t stepStart = 0;  // tick at which the last one began
};
// The tick of `step`, the clock moved past it (steps in order).
uint32_t stepClockNext(StepClock& clock, int step);

// ---- Passes 2 to 4 ----

// Passes 2 to 4 over the step tables of the first `length` steps, on the
// given channel. On CompileDone the caller owns both blocks (release them
// with compiledSongRelease); on failure nothing is left obtained. With
// groupTimes (room for limits.groups + 1 entries), entry g receives the
// tick of the events of group g.
CompileResult compileSong(int length, int channel, const CompileLimits& limits, CompiledSong& out,
                          uint32_t* groupTimes = nullptr);

// The editor's compilation: playSettings taken from the SongHeader, passes
// 2 to 4 within the editor's limits over the step tables, into song,
// playbuf, eventCount and groupCount. Returns eventCount, or -1 when memory
// ran short (the message shown and acknowledged, nothing left obtained).
// On success the caller releases song and playbuf (playReleaseBuffers).
// The tools that play whole songs pass compileUnlimited: a Score of 1920
// steps gives at most 30,721 events and as many groups, so the counts
// still fit their 16 bits.
int16_t compilePlayBuffer(const CompileLimits& limits = compileEditorLimits);
void playReleaseBuffers();

// What Play does to the song before it sends, short of choosing a device:
// the step tables from step `start` (stepTablesFrom), then
// compilePlayBuffer. Returns eventCount; -1 when the compilation ran short
// of memory (its message shown), -2 when the step tables did not fit
// (nothing shown). The caller releases the step tables and the buffers
// (stepTablesRelease, playReleaseBuffers).
int16_t compileSongFrom(int start, const CompileLimits& limits = compileEditorLimits);
