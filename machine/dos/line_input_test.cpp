/*
 * Types key strings into a LineEditor and compares the line, the echo and the ended flag with a
 * table of cases. type() builds a new editor for each case, so no state passes from one to the
 * next.
 */
#include "machine/dos/line_input.hpp"

#include <gtest/gtest.h>

namespace {

struct Typed {
  std::string line;
  std::string echo;
  bool ended = false;
};

Typed type(const std::string& keys, size_t room = 80) {
  pc98::LineEditor editor(room);
  Typed t;
  // Typing stops at Return, so in the last case the B after \r never reaches the editor.
  for (char k : keys) {
    t.ended = editor.key(uint8_t(k), t.echo);
    if (t.ended) break;
  }
  t.line = editor.line();
  return t;
}

TEST(LineEditor, EditsAsMsDosDoes) {
  struct Case {
    const char* what;
    // Some literals are split in two because a hex escape takes in each hex digit after it: \x1b
    // followed directly by C would be read as one escape.
    std::string keys;
    size_t room;
    std::string line;
    std::string echo;
    bool ended;
  } cases[] = {
      {"plain", "SONG\r", 80, "SONG", "SONG", true},
      {"not ended", "SO", 80, "SO", "SO", false},
      {"backspace", "SONX\bG\r", 80, "SONG", "SONX\b \bG", true},
      {"backspace on empty", "\b\bA\r", 80, "A", "A", true},
      {"a double-byte character goes whole", "A\x89\xb9\b\r", 80, "A", "A\x89\xb9\b \b\b \b", true},
      {"half-width graphic: one column", "\x86\xa8\b\r", 80, "", "\x86\xa8\b \b", true},
      {"escape takes back the line",
       "AB\x1b"
       "C\r",
       80, "C", "AB\b \b\b \bC", true},
      {"control keys are ignored",
       "A\x0b\x0a\x0c"
       "B\r",
       80, "AB", "AB", true},
      {"the editor's keys are ignored",
       "A\x1c\x1d\x1e\x1f\x13\x0f\x0e"
       "B\r",
       80, "AB", "AB", true},
      {"Shift+Space is a space",
       "A\x10"
       "B\r",
       80, "A B", "A B", true},
      {"room is kept", "ABCDE\r", 3, "ABC", "ABC", true},
      {"no room for both bytes",
       "AB\x89\xb9"
       "C\r",
       3, "ABC", "ABC", true},
      {"lead byte without trail", "A\x89\rB", 80, "A", "A", true},
  };
  for (const Case& c : cases) {
    // c.what names the failing row, as all rows share these three checks.
    const Typed t = type(c.keys, c.room);
    EXPECT_EQ(t.line, c.line) << c.what;
    EXPECT_EQ(t.echo, c.echo) << c.what;
    EXPECT_EQ(t.ended, c.ended) << c.what;
  }
}

}  // namespace
