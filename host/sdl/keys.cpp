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
    {SDLK_ESCAPE, "ESC"},  {SDLK_RETURN, "RETURN"}, {SDLK_KP_ENTER, "RETURN"},
    {SDLK_UP, "UP"},       {SDLK_DOWN, "DOWN"},     {SDLK_LEFT, "LEFT"},
    {SDLK_RIGHT, "RIGHT"}, {SDLK_BACKSPACE, "BS"},  {SDLK_F1, "F1"},
    {SDLK_F2, "F2"},       {SDLK_F3, "F3"},         {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},       {SDLK_F6, "F6"},         {SDLK_F7, "F7"},
    {SDLK_F8, "F8"},       {SDLK_F9, "F9"},         {SDLK_F10, "F10"},
};

// Keys held with Ctrl that send a control byte, as the PC-98 keyboard's
// CTRL does: undo and redo. Ctrl+Shift+Z is redo as well, the way other
// programs have it.
struct ControlKey {
  SDL_Keycode key;
  bool shift;
  std::string_view bytes;
};
constexpr ControlKey ControlKeys[] = {
    {SDLK_z, false, "\x1a"},  // Ctrl+Z: undo
    {SDLK_y, false, "\x19"},  // Ctrl+Y: redo
    {SDLK_z, true, "\x19"},   // Ctrl+Shift+Z: redo
};

// Bytes in the first byte of a UTF-8 sequence's length.
size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray continuation byte: on its own, and dropped below
}

}  // namespace

std::optional<std::string_view> pc98KeyBytes(SDL_Keycode key, uint16_t modifiers) {
  if ((modifiers & KMOD_CTRL) && !(modifiers & (KMOD_ALT | KMOD_GUI))) {
    const bool shift = modifiers & KMOD_SHIFT;
    for (const ControlKey& k : ControlKeys) {
      if (k.key == key && k.shift == shift) return k.bytes;
    }
  }
  for (const HostKey& k : HostKeys) {
    if (k.key == key) return pc98::namedKeyBytes(k.name);
  }
  return std::nullopt;
}

std::string typedTextToSjis(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = std::min(utf8Length(uint8_t(utf8[i])), utf8.size() - i);
    if (auto sjis = pc98::utf8ToSjis(utf8.substr(i, n))) out += *sjis;
    i += n;
  }
  return out;
}

}  // namespace host
