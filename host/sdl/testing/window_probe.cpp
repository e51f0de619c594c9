// The end-to-end test's hands on the window, beside xdotool. WINDOW is an X
// window id (as xdotool prints it).
//
// tavri-window-probe capture WINDOW OUT.png
//   The screen as the window shows it, scaled back to 640 x 400 and written
//   as the headless runner writes its screenshots, so that the two files
//   are equal byte for byte when the pixels are. Fails (status 1) when a
//   screen pixel does not show as a whole block of one colour (scaling that
//   is not sharp) or when the bars around the screen are not black.
//
// tavri-window-probe close WINDOW
//   Asks the window to close, as a window manager's close button does
//   (WM_DELETE_WINDOW).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/common/png_writer.hpp"
#include "host/sdl/screen_fit.hpp"
#include "machine/screen/screen.hpp"

namespace {

bool xFailed = false;
int onXError(Display*, XErrorEvent*) {
  xFailed = true;
  return 0;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "tavri-window-probe: %s\n", message.c_str());
  return 1;
}

uint32_t channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return uint32_t(((pixel >> shift) & mask) * 255 / mask);
}

int close(Display* display, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(display, window, False, NoEventMask, &e)) return fail("cannot send");
  XSync(display, False);
  return 0;
}

int capture(Display* display, Window window, const char* path) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || xFailed) {
    return fail("no such window");
  }
  XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                            unsigned(attributes.height), AllPlanes, ZPixmap);
  if (!image || xFailed) return fail("cannot read the window");
  auto rgb = [&](int x, int y) {
    const unsigned long p = XGetPixel(image, x, y);
    return channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
           channel(p, image->blue_mask);
  };

  const host::ScreenRect r = host::placeScreen(attributes.width, attributes.height);
  if (r.width % host::screenWidth || r.height % host::screenHeight) {
    return fail("the window is smaller than the screen");
  }
  const int scale = r.width / host::screenWidth;
  pc98::Frame frame;
  int blurred = 0, lit = 0;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      const uint32_t c = rgb(x, y);
      if (!inside) {
        lit += c != 0;
        continue;
      }
      const int sx = (x - r.x) / scale, sy = (y - r.y) / scale;
      uint32_t& kept = frame.pixels[size_t(sy * pc98::Frame::width + sx)];
      if ((x - r.x) % scale == 0 && (y - r.y) % scale == 0) {
        kept = c;
      } else {
        blurred += kept != c;
      }
    }
  }
  XDestroyImage(image);
  if (blurred) return fail(std::to_string(blurred) + " window pixels differ from their block");
  if (lit) return fail(std::to_string(lit) + " pixels of the bars are not black");
  std::string error;
  if (!host::writePng(path, frame, error)) return fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (!((command == "capture" && argc == 4) || (command == "close" && argc == 3))) {
    return fail("usage: tavri-window-probe capture WINDOW OUT.png | close WINDOW");
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return fail("no display");
  XSetErrorHandler(&onXError);
  const Window window = Window(std::strtoul(argv[2], nullptr, 0));
  const int status =
      command == "close" ? close(display, window) : capture(display, window, argv[3]);
  XCloseDisplay(display);
  return status;
}
