/*
 * Checks the two translations that keyboard input goes through: pc98KeyBytes() for keys and
 * typedTextToSjis() for typed text. Between them a key press should reach the program once, so the
 * tables also list keys that must give nothing because their character comes as text.
 */
#include "host/sdl/keys.hpp"
#include "machine/keyboard/keyboard.hpp"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(WindowKeys, KeysThatAreNoCharactersSendTheirPc98Bytes) {
  // Left and Backspace share the byte 0x08, so the program cannot tell them apart. The F6 bytes
  // are written in two pieces because E is a hex digit and would run into the escape before it.
  struct Case {
    SDL_Keycode key;
    std::string_view bytes;
  } cases[] = {
      {SDLK_ESCAPE, "\x1b"},
      {SDLK_RETURN, "\x0d"},
      {SDLK_KP_ENTER, "\x0d"},
      {SDLK_UP, "\x0b"},
      {SDLK_DOWN, "\x0a"},
      {SDLK_LEFT, "\x08"},
      {SDLK_RIGHT, "\x0c"},
      {SDLK_BACKSPACE, "\x08"},
      {SDLK_F1, "\x1bS"},
      {SDLK_F5, "\x1bW"},
      {SDLK_F6,
       "\x1b"
       "E"},
      {SDLK_F10, "\x1bZ"},
      {SDLK_PAGEDOWN, "\x1c"},
      {SDLK_PAGEUP, "\x1d"},
      {SDLK_HOME, "\x1e"},
      {SDLK_END, "\x1f"},
      {SDLK_SPACE, " "},
  };
  for (const Case& c : cases) {
    const auto bytes = pc98KeyBytes(c.key);
    // Stops the test here when there is no value, since the next line dereferences it.
    ASSERT_TRUE(bytes) << c.key;
    EXPECT_EQ(*bytes, c.bytes) << c.key;
  }
}

TEST(WindowKeys, ControlKeysAndSpaceByTheModifiersHeld) {
  struct Case {
    SDL_Keycode key;
    uint16_t modifiers;
    // nullopt stands for a key that sends nothing. Shift must match the control key's entry
    // exactly, so Ctrl+Shift+Y and Ctrl+Shift+S find none, while Ctrl+Escape falls through to the
    // named keys.
    std::optional<std::string_view> bytes;
  } cases[] = {
      {SDLK_z, KMOD_LCTRL, "\x1a"},
      {SDLK_z, KMOD_RCTRL, "\x1a"},
      {SDLK_y, KMOD_LCTRL, "\x19"},
      {SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, "\x19"},
      {SDLK_z, KMOD_LCTRL | KMOD_CAPS, "\x1a"},  // caps lock is no shift
      {SDLK_y, KMOD_LCTRL | KMOD_RSHIFT, std::nullopt},
      {SDLK_z, KMOD_NONE, std::nullopt},  // a character: typed text
      {SDLK_z, KMOD_LSHIFT, std::nullopt},
      {SDLK_z, KMOD_LCTRL | KMOD_LALT, std::nullopt},
      {SDLK_x, KMOD_LCTRL, std::nullopt},
      {SDLK_ESCAPE, KMOD_LCTRL, "\x1b"},  // named keys whatever is held
      {SDLK_s, KMOD_LCTRL, "\x13"},       // save, load, a new song
      {SDLK_o, KMOD_RCTRL, "\x0f"},
      {SDLK_n, KMOD_LCTRL, "\x0e"},
      {SDLK_s, KMOD_LCTRL | KMOD_LSHIFT, std::nullopt},
      {SDLK_SPACE, KMOD_NONE, " "},  // Space and Shift+Space apart
      {SDLK_SPACE, KMOD_LSHIFT, "\x10"},
      {SDLK_SPACE, KMOD_RSHIFT | KMOD_CAPS, "\x10"},
      {SDLK_SPACE, KMOD_LCTRL, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc98KeyBytes(c.key, c.modifiers), c.bytes) << c.key << " " << c.modifiers;
  }
}

TEST(WindowKeys, CharacterKeysAndKeysThePc98LacksSendNothing) {
  // Characters arrive as typed text; F11 belongs to the window.
  for (SDL_Keycode key : {SDLK_a, SDLK_1, SDLK_F11, SDLK_F12, SDLK_LSHIFT, SDLK_INSERT}) {
    // Tests for the absence of a value; an empty string would count as one and fail.
    EXPECT_FALSE(pc98KeyBytes(key)) << key;
  }
}

TEST(WindowKeys, TypedTextInShiftJisWithoutWhatCodePage932Lacks) {
  // Half-width katakana shrink from three UTF-8 bytes to one. The cut case holds the first two
  // bytes of a three-byte sequence, and the text before it is kept.
  struct Case {
    std::string_view utf8, sjis;
  } cases[] = {
      {"SONG1", "SONG1"},
      {"新規", "\x90\x56\x8b\x4b"},
      {"ｱｲ", "\xb1\xb2"},  // half-width katakana: one byte each
      {"a\xf0\x9f\x98\x80"
       "b",
       "ab"},              // an emoji has no code
      {"x\xe2\x82", "x"},  // a cut sequence is dropped
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pc98::typedTextToSjis(c.utf8), c.sjis) << c.utf8;
}

}  // namespace
}  // namespace host
