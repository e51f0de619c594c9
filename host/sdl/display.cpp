#include "host/sdl/display.hpp"

#include <SDL2/SDL.h>

#include "machine/screen/screen.hpp"

namespace host {

namespace {

// Room the desktop keeps for the window's frame and title bar.
constexpr int decorationWidth = 16;
constexpr int decorationHeight = 48;
constexpr int defaultRefreshRate = 60;

// Fits the picture to the desktop's usable area less the decoration: 1920 x 1040 leaves 1904 x
// 992. Without a window, or when its display is unknown, display 0 is measured; if that fails too,
// the scale is 1.
int desktopScale(SDL_Window* window) {
  const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return 1;
  return fittingScale(usable.w - decorationWidth, usable.h - decorationHeight);
}

}  // namespace

Display::~Display() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

// The window's size is in the desktop's units; on a high-density display
// its drawable has more pixels than that (SDL_WINDOW_ALLOW_HIGHDPI), and
// the picture's whole-number scale is chosen from the drawable's pixels,
// so that it stays sharp there too.
bool Display::open(const char* title, int scale, std::string& error) {
  if (scale <= 0) scale = desktopScale(nullptr);
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             screenWidth * scale, screenHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, screenWidth, screenHeight);
  // Frames are paced by the host; waiting for the display's retrace here
  // would hold up the program at every present.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               screenWidth, screenHeight);
  if (!texture_) {
    error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_ShowWindow(window_);
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

void Display::present(const pc98::Frame* frame) {
  // Without a new frame the texture still holds the last picture, which is drawn again, for
  // instance after a resize.
  if (frame) {
    SDL_UpdateTexture(texture_, nullptr, frame->pixels.data(), pc98::Frame::width * 4);
  }
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const ScreenRect r = placeScreen(w, h);
  const SDL_Rect target{r.x, r.y, r.width, r.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Clears the whole output, not just the target, so the borders around the picture are black.
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void Display::setIcon(const std::vector<uint8_t>& rgba, int size) {
  // A 32-pixel icon needs 32 * 32 * 4 = 4096 bytes; a shorter buffer would be read past its end.
  if (size <= 0 || rgba.size() < size_t(size) * size * 4) return;
  // The surface borrows the caller's pixels without copying them, so it must not outlive rgba.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(rgba.data()), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window_, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

void Display::setTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Display::toggleFullScreen() {
  // This flag includes the bit of SDL_WINDOW_FULLSCREEN, so either kind of full screen counts as
  // full.
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Display::hide() { SDL_HideWindow(window_); }

ScreenRect Display::screenRect() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  int outW = w, outH = h;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  return placeScreenInWindow(w, h, outW, outH);
}

int Display::refreshRate() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  // SDL reports a rate of 0 when it is unspecified, so that falls back to the default as a failed
  // call does.
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0 || mode.refresh_rate <= 0) {
    return defaultRefreshRate;
  }
  return mode.refresh_rate;
}

}  // namespace host
