// Host keys as the PC-98 keyboard sends them: the keys that are not
// characters by their PC-98 codes (the table of machine/keyboard, which the
// headless runner's `key` command uses too), typed text as Shift-JIS.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>

namespace host {

// The bytes of a host key that is not a character (ESC, Return, the cursor
// keys, Backspace, F1-F10, PageDown, PageUp, Home, End), of Space and
// Shift+Space, or of Ctrl+Z (0x1A, undo), Ctrl+Y and Ctrl+Shift+Z (0x19,
// redo), Ctrl+S, Ctrl+O and Ctrl+N, with the modifiers held (SDL_Keymod);
// nullopt for any other key: characters come as typed text (a space typed
// as text is passed over: the key sent it), and keys the PC-98 has no
// counterpart for send nothing.
std::optional<std::string_view> pc98KeyBytes(SDL_Keycode key, uint16_t modifiers = KMOD_NONE);

}  // namespace host
