// The Play command: the step tables of the Score from playStartStep, the
// title line, then the device, compilation and playback (device.hpp).
#pragma once

#include "playback/compile.hpp"

// Called by the main loop on a click on the Play button: with the left
// button after it has set playStartStep to 0, with the right button
// leaving it at the step the last right click on the staff chose. The
// compilation keeps within the given limits (the editor's by default).
void playSong(const CompileLimits& limits = compileEditorLimits);
