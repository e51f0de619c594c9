// The program in a window: the machine on the real clock, its screen in an
// SDL2 window, the host's mouse and keyboard as the PC-98's, and its sound
// on the computer's sound device.
//
// Closing the window ends the run as a lone ESC does; when the program is
// waiting for something else (a click on a message), a lone ESC follows
// every 100 ms, and after 2 s the window gives up with exit status 3.
// Without a display the run ends at once with a message and status 2.
// The title names the songs folder (the placement's, the DOS current
// folder); the icon is drawn from the glyph sheet.
#pragma once

#include "host/common/options.hpp"
#include "host/headless/runner.hpp"

namespace host {

int runWindow(const HostOptions& options, const Program& program,
              const MachinePlacement& placement = {});

}  // namespace host
