#include "host/sdl/keys.hpp"

#include "machine/keyboard/keyboard.hpp"
#include "machine/sjis.hpp"

namespace host {

namespace {

struct HostKey {
  SDL_Keycode key;
  std::string_view name;  // in pc98::NamedKeys
};

constexpr HostKey HostKeys[] = {
    {SDLK_ESCAPE, "ESC"},
    {SDLK_RETURN, "RETURN"},
    {SDLK_KP_ENTER, "RETURN"},
    {SDLK_UP, "UP"},
    {SDLK_DOWN, "DOWN"},
    {SDLK_LEFT, "LEFT"},
    {SDLK_RIGHT, "RIGHT"},
    {SDLK_BACKSPACE, "BS"},
    {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},
    {SDLK_F3, "F3"},
    {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},
    {SDLK_F6, "F6"},
    {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},
    {SDLK_F10, "F10"},
    {SDLK_PAGEDOWN, "PAGEDOWN"},
    {SDLK_PAGEUP, "PAGEUP"},
    {SDLK_HOME, "HOME"},
    {SDLK_END, "END"},
};

// Keys held with Ctrl that send a control byte, as the PC-98 keyboard's
// CTRL does: undo, redo, save, load and a new song. Ctrl+Shift+Z is redo
// as well, the way other programs have it.
struct ControlKey {
  SDL_Keycode key;
  bool shift;
  std::string_view name;  // in pc98::NamedKeys
};
constexpr ControlKey ControlKeys[] = {
    {SDLK_z, false, "CTRL+Z"},  // undo
    {SDLK_y, false, "CTRL+Y"},  // redo
    {SDLK_z, true, "CTRL+Y"},   // redo
    {SDLK_s, false, "CTRL+S"},  // save over the song's file
    {SDLK_o, false, "CTRL+O"},  // load
    {SDLK_n, false, "CTRL+N"},  // a new song
};

}  // namespace

std::optional<std::string_view> pc98KeyBytes(SDL_Keycode key, uint16_t modifiers) {
  if ((modifiers & KMOD_CTRL) && !(modifiers & (KMOD_ALT | KMOD_GUI))) {
    const bool shift = modifiers & KMOD_SHIFT;
    for (const ControlKey& k : ControlKeys) {
      if (k.key == key && k.shift == shift) return pc98::namedKeyBytes(k.name);
    }
  }
  // Space is a key here rather than typed text, so that Shift+Space is
  // told apart.
  if (key == SDLK_SPACE && !(modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
    return pc98::namedKeyBytes(modifiers & KMOD_SHIFT ? "SHIFT+SPACE" : "SPACE");
  }
  for (const HostKey& k : HostKeys) {
    if (k.key == key) return pc98::namedKeyBytes(k.name);
  }
  return std::nullopt;
}

}  // namespace host
