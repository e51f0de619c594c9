// The module tavri-window.so (host/common/modules.hpp): the window, with
// SDL2.
#include "host/common/modules.hpp"
#include "host/sdl/sound_output.hpp"
#include "host/sdl/window.hpp"

extern "C" const host::WindowModule* tavri_window_module() {
  static const host::WindowModule module{{}, &host::runWindow, &host::soundOutputNames};
  return &module;
}
