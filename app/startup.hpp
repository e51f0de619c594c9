// The life cycle of a run around the main loop: start-up brings the editor
// up, shutdown gives the machine back as the console had it.
#pragma once

#include <cstdint>

// Exit statuses of the program.
constexpr int exitNormal = 0;
constexpr int exitNoMouseDriver = 255;
// Memory ran out while start-up obtained the Score or the image buffers:
// the screen is given back, the buffer is named, and the run ends.
constexpr int exitOutOfMemory = 1;

// Brings the editor up. Returns 0 when the editor is ready (empty Score,
// column cursor at step 0, pointer shown), otherwise the exit status with
// which the run ends; everything obtained is then released again.
int16_t startup();
// Hides the pointer, restores graphics, palette and console, releases the
// run's memory and prints the version banner.
void shutdown();
