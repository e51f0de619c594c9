// The window and what it shows: the machine's 640 x 400 frames at a
// whole-number scale, sharp (nearest pixel), centred with black bars when
// the window is larger; full screen on request. The host's pointer is
// hidden over the window, since the program's own pointer is in the frame.
#pragma once

#include <SDL2/SDL_render.h>
#include <SDL2/SDL_video.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/sdl/screen_fit.hpp"

namespace pc98 {
struct Frame;
}

namespace host {

class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Opens the window at `scale` (0: the largest that fits the desktop);
  // false with a message when it cannot be opened.
  bool open(const char* title, int scale, std::string& error);

  // Shows a frame, or the last one again (nullptr: after a resize or when
  // the window was uncovered).
  void present(const pc98::Frame* frame);
  // The window's icon: size x size pixels of red, green, blue, alpha.
  void setIcon(const std::vector<uint8_t>& rgba, int size);
  void setTitle(const std::string& title);
  void toggleFullScreen();
  void hide();

  // Where the screen is in the window now (window coordinates, as the
  // mouse events have them).
  ScreenRect screenRect() const;
  // Display refreshes a second (60 when the display does not say).
  int refreshRate() const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace host
