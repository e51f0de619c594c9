// The module tavri-window.so (host/common/modules.hpp): the window, with
// SDL2.
#include <optional>
#include <string>

#include "host/common/modules.hpp"
#include "host/sdl/sound_output.hpp"
#include "host/sdl/window.hpp"

namespace {

// The display, opened ahead of the run (openVideo) or by the run itself;
// given back when the run ends.
std::optional<host::WindowVideo>& video() {
  static std::optional<host::WindowVideo> opened;
  return opened;
}

bool openVideo(std::string& error) {
  if (!video()) video().emplace();
  if (video()->ok()) return true;
  error = video()->error();
  return false;
}

int run(const host::HostOptions& options, const host::Program& program,
        const host::MachinePlacement& placement) {
  if (!video()) video().emplace();
  const int status = host::runWindow(*video(), options, program, placement);
  video().reset();
  return status;
}

}  // namespace

extern "C" const host::WindowModule* tavri_window_module() {
  static const host::WindowModule module{{}, &openVideo, &run, &host::soundOutputNames};
  return &module;
}
