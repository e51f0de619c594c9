// Playback of the compiled song on the YM2203: before playing, every group
// of playbuf is mapped onto the chip's three channels as rows of register
// values, which the timer interrupt hands to fmSetNotes.
#pragma once

#include <cstdint>

// The register values of one FM playback: groupCount + 1 rows of four
// entries (entry c for channel c, entry 3 always 0); row 0 is the silence
// before the first group. Obtained and released by runFmPlayback (its
// memory messages name them *FMdata1 and *FMdata2).
struct FmPlaybackState {
  uint16_t (*fmBlockRows)[4] = nullptr;  // block values, bit 7 the re-key flag; 0 silent
  uint16_t (*fmFnumRows)[4] = nullptr;   // F-numbers; 0 silent
};
extern FmPlaybackState fmPlayback;
void fmPlaybackReset();

// Plays playbuf on the YM2203 with the start and stop prompts.
void runFmPlayback();

// The channel assignment: fills rows 1..groupCount of fmBlockRows and
// fmFnumRows (obtained zero-filled, groupCount + 1 rows) from the groups of
// playbuf.
void fmAssignChannels();
