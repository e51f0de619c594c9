// What the MIDI and the FM playback share once the song is compiled: the
// start prompt's wait, the playing loop, and following the play on the
// screen.
//
// The foreground knows of the play only how many groups tickHandler has
// sent (groupIndex). A play that follows keeps, from the compilation, the
// tick of each group; the step tables say at which tick each step stands;
// so the step of the group last sent is the last step that stands at or
// before the group's tick, and the editor is handed it to show. Following
// only draws: it polls nothing and waits for nothing, so the moments at
// which the groups go out, and every byte sent, are those of a play that
// does not follow.
#pragma once

#include <cstdint>

#include "playback/compile.hpp"

// The editor's part of following: shows `step` of the Score as the one
// being played (its page turned to, the step marked). Called in the
// foreground, with the pointer shown.
using PlayedStepShower = void (*)(int16_t step);

struct PlayingState {
  PlayedStepShower showStep = nullptr;  // set by an editor that follows; nullptr: a still screen
  uint32_t groupTimes[compileEditorLimits.groups + 1] = {};  // tick of the events of each group
  bool groupTimesKept = false;  // the last compilation filled groupTimes
  uint16_t groupShown = 0;      // the last group whose step was looked for
  int16_t stepShown = -1;       // the step handed to showStep, -1 none yet
  StepClock clock;              // the step clock moved past steps 0 .. nextStep - 1
  int nextStep = 0;             // the first step the clock has not passed
};
extern PlayingState playing;
void playingReset();

// The table a compilation that keeps within `groups` groups fills for
// following, or nullptr when the play does not follow or the table is too
// small.
uint32_t* followedGroupTimes(uint32_t groups);

// The start prompt's wait: the left button let up, then a left press, or
// Space (or Shift+Space) when it is the first key waiting, which is taken.
// Any other key stays, as it always did at the prompt: the play it starts
// stops at once.
void awaitStartClick();

// The playing loop, once the timer interrupt is unmasked: the press that
// started the play let up, then the mouse, the group count and the keys
// polled until a left press, the song's end or a key; the play followed
// meanwhile when it does.
void playUntilStopped();
