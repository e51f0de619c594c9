// The song of the run: the Score, the song header and the editor's
// selections (their types and the meaning of the stored values in
// score/songmodel.hpp), and the operations on them.
#pragma once

#include <cstdint>

#include "score/songmodel.hpp"

extern Score score;
extern SongHeader songHeader;
extern EditorState editorState;

// The song's records as a freshly loaded program has them: the Score not
// yet obtained, the header and the selections at their initial values.
void songReset();

// Obtains the two Score arrays zero-filled from the heap; false when memory
// is short (nothing is then kept).
bool scoreCreate();
void scoreRelease();

// 1 + the index of the last step with a non-empty slot; 0 for an empty Score.
int songLength();
// Opens an empty step at index. Returns 0, or -1 when the song already
// fills all 1920 steps (then nothing moves).
int16_t insertStep(int index);
// Removes the step at index; steps after it move up.
void deleteStep(int index);
// Empties all 1920 steps.
void clearScore();
// Empties the eight slots of one step.
void clearStep(int step);
