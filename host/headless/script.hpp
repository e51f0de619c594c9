// The headless runner's input script: one command a line, '#' starts a
// comment, blank lines are ignored; times in milliseconds of virtual time,
// coordinates in screen pixels.
//
//   move X Y                      pointer to (X, Y)
//   down left|right, up left|right
//   click X Y [left|right]        move, press, wait 50, release, wait 50
//   wait MS
//   key NAME...                   ESC RETURN UP DOWN LEFT RIGHT BS F1..F10, or 0xNN
//   type TEXT                     the rest of the line, UTF-8, typed as Shift-JIS
//   screenshot FILE [nopointer]   the screen as shown, as PNG
//   text FILE                     the 25 text rows as UTF-8 lines
//   midi-in BYTE...               MIDI bytes in hexadecimal (90 3C 64) from a
//                                 keyboard on the input board
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/mouse/mouse.hpp"

namespace host {

struct ScriptStep {
  enum Kind { Move, Press, Release, Wait, Keys, Screenshot, Text, MidiIn } kind = Wait;
  int line = 0;                                // in the script, from 1
  int x = 0;                                   // Move
  int y = 0;                                   // Move
  pc98::MouseButton button = pc98::MouseLeft;  // Press, Release
  int64_t milliseconds = 0;                    // Wait
  std::string bytes;                           // Keys: Shift-JIS bytes to queue; MidiIn: MIDI bytes
  std::string file;                            // Screenshot, Text
  bool pointer = true;                         // Screenshot
};

// false with "line N: ..." for the first bad line.
bool parseScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);

}  // namespace host
