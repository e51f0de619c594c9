// The program in a window: the machine on the real clock, its screen in an
// SDL2 window, the host's mouse and keyboard as the PC-98's, and its sound
// on the computer's sound device.
//
// Closing the window ends the run as a lone ESC does; when the program is
// waiting for something else (a click on a message), a lone ESC follows
// every 100 ms, and after 2 s the window gives up with exit status 3.
// Without a display the run ends at once with a message and status 2.
// The title names the song, whether it has changes not saved, and the
// songs folder or disk image (window_title.hpp); the icon is drawn from
// the glyph sheet.
#pragma once

#include <string>

#include "host/common/options.hpp"
#include "host/headless/runner.hpp"

namespace host {

// SDL's video for a window run, opened before the run prepares anything
// (the songs folder, the sound), so that a run with no display to show
// the window on ends at once, its message in error(): no DISPLAY and no
// WAYLAND_DISPLAY (unless SDL_VIDEODRIVER names a driver to try), SDL's
// video failing to start, or only a driver that shows nothing (offscreen,
// dummy).
class WindowVideo {
 public:
  WindowVideo();
  ~WindowVideo();
  WindowVideo(const WindowVideo&) = delete;
  WindowVideo& operator=(const WindowVideo&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  bool initialised_ = false;  // SDL_Init succeeded: SDL_Quit at the end
  std::string error_;
};

// The run in its window; a video that is not ok() is its message and
// exit status 2.
int runWindow(WindowVideo& video, const HostOptions& options, const Program& program,
              const MachinePlacement& placement = {});

}  // namespace host
