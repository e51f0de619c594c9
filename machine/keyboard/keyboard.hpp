// The keyboard as MS-DOS hands it to a program on the PC-98: a queue of
// bytes. Keys that are not characters arrive as their PC-98 codes (the
// cursor keys as control bytes, the function keys as ESC sequences).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace pc98 {

// A named key and the bytes it queues.
struct NamedKey {
  std::string_view name;
  std::string_view bytes;
};

// The keys of the PC-98 keyboard that send something other than their
// character, with MS-DOS's default function-key strings; then the keys the
// editor's main loop gives a meaning, each by its name on a desktop
// keyboard and, where it differs, on the PC-98's (ROLL UP, ROLL DOWN,
// HOME CLR, HELP). Their bytes are ones no key of the editor's other
// states reads: the main loop alone acts on them, and a question, the file
// list and a typed name pass over them as they pass over any other key.
// Shift+Space has a code of its own, so that it is told apart from Space.
constexpr NamedKey NamedKeys[] = {
    {"ESC", "\x1b"},
    {"RETURN", "\x0d"},
    {"UP", "\x0b"},
    {"DOWN", "\x0a"},
    {"LEFT", "\x08"},
    {"RIGHT", "\x0c"},
    {"BS", "\x08"},
    {"F1", "\x1bS"},
    {"F2", "\x1bT"},
    {"F3", "\x1bU"},
    {"F4", "\x1bV"},
    {"F5", "\x1bW"},
    {"F6",
     "\x1b"
     "E"},
    {"F7", "\x1bJ"},
    {"F8", "\x1bP"},
    {"F9", "\x1bQ"},
    {"F10", "\x1bZ"},
    {"SPACE", " "},
    {"SHIFT+SPACE", "\x10"},
    {"PAGEDOWN", "\x1c"},
    {"ROLLUP", "\x1c"},  // the next page
    {"PAGEUP", "\x1d"},
    {"ROLLDOWN", "\x1d"},  // the previous page
    {"HOME", "\x1e"},
    {"HOMECLR", "\x1e"},  // the first page
    {"END", "\x1f"},
    {"HELP", "\x1f"},  // the last page that holds a step
    {"CTRL+S", "\x13"},
    {"CTRL+O", "\x0f"},
    {"CTRL+N", "\x0e"},
    {"CTRL+Z", "\x1a"},
    {"CTRL+Y", "\x19"},
};

// Shift+Space's code: line input takes it as the space it is.
constexpr uint8_t shiftSpaceByte = 0x10;

// The bytes of a named key, or nullopt for a name the keyboard lacks.
std::optional<std::string_view> namedKeyBytes(std::string_view name);

// Typed text (UTF-8, as a window or a page hands it over) as the Shift-JIS
// bytes the keyboard gives; characters that code page 932 lacks, and a
// sequence cut off, are left out.
std::string typedTextToSjis(std::string_view utf8);

struct Keyboard {
  std::deque<uint8_t> queue;  // bytes not yet read, oldest first
  uint64_t changes = 0;       // bytes typed or taken so far

  void type(std::string_view bytes);
  bool pending() const { return !queue.empty(); }
  // The next byte, or -1 when none waits.
  int take();
};

}  // namespace pc98
