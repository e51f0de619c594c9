/*
 * Feeds whole scripts to parseScript and compares what comes back: the exact error text for
 * scripts that must fail, and the kinds, fields and line numbers of the steps for scripts that
 * must pass. Each parse gets its own step list and error string, so no case leans on another.
 */
#include "host/headless/script.hpp"

#include <gtest/gtest.h>

namespace {

using host::ScriptStep;

TEST(Script, BadLinesAreReportedWithTheirNumber) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"jump 1 2", "line 1: unknown command 'jump'"},
      {"# a comment\n\nmove 10", "line 3: move takes X Y"},
      {"move 640 0", "line 1: bad position 640 0 (x 0 to 639, y 0 to 399)"},
      {"move -1 0", "line 1: bad position -1 0 (x 0 to 639, y 0 to 399)"},
      {"move 1 2 3", "line 1: move takes X Y"},
      {"down middle", "line 1: down takes left or right"},
      {"up", "line 1: up takes left or right"},
      {"click 1 2 middle", "line 1: click takes left or right, not 'middle'"},
      {"click 1 400", "line 1: bad position 1 400 (x 0 to 639, y 0 to 399)"},
      {"wait", "line 1: wait takes milliseconds (0 to 86400000)"},
      {"wait 1.5", "line 1: wait takes milliseconds (0 to 86400000)"},
      {"wait 99999999999", "line 1: wait takes milliseconds (0 to 86400000)"},
      {"key", "line 1: key takes key names"},
      {"key ESC F11", "line 1: unknown key 'F11'"},
      {"key esc", "line 1: unknown key 'esc'"},
      {"key 0x100", "line 1: unknown key '0x100'"},
      {"key 0xG1", "line 1: unknown key '0xG1'"},
      {"type", "line 1: type takes a text"},
      {"type \xF0\x9F\x8E\xB5", "line 1: type: the text has a character Shift-JIS lacks"},
      {"screenshot", "line 1: screenshot takes FILE [nopointer]"},
      {"screenshot a.png pointer", "line 1: screenshot takes FILE [nopointer]"},
      {"text", "line 1: text takes FILE"},
      {"wait 10\r\nwait x\r\n", "line 2: wait takes milliseconds (0 to 86400000)"},
      {"midi-in", "line 1: midi-in takes MIDI bytes in hexadecimal (90 3C 64)"},
      {"midi-in 90 3C 100", "line 1: midi-in: '100' is no byte in hexadecimal (00 to FF)"},
      {"midi-in 0x90", "line 1: midi-in: '0x90' is no byte in hexadecimal (00 to FF)"},
      {"midi-in 9G", "line 1: midi-in: '9G' is no byte in hexadecimal (00 to FF)"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(host::parseScript(c.script, steps, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST(Script, CommandsBecomeSteps) {
  const char* script =
      "# start\n"
      "  move 40 190   # beside the staff\n"
      "click 300 120 right\n"
      "down left\n"
      "wait 250\n"
      "key ESC RETURN UP DOWN LEFT RIGHT BS F1 F10 0x41 0x7f\n"
      "type 新規 ﾏｳｽ # kept\n"
      "screenshot out/a.png nopointer\n"
      "text rows.txt\n";
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(host::parseScript(script, steps, error)) << error;
  // The click alone makes five steps, so the indexes below run: 0 move, 1 to 5 click, 6 down, 7
  // wait, 8 key, 9 type, 10 screenshot, 11 text.
  ASSERT_EQ(steps.size(), 12u);
  EXPECT_EQ(steps[0].kind, ScriptStep::Move);
  EXPECT_EQ(steps[0].x, 40);
  EXPECT_EQ(steps[0].y, 190);
  EXPECT_EQ(steps[0].line, 2);
  // click: move, press, wait 50, release, wait 50
  const ScriptStep::Kind click[] = {ScriptStep::Move, ScriptStep::Press, ScriptStep::Wait,
                                    ScriptStep::Release, ScriptStep::Wait};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(steps[size_t(1 + i)].kind, click[i]);
  EXPECT_EQ(steps[2].button, pc98::MouseRight);
  EXPECT_EQ(steps[3].milliseconds, 50);
  EXPECT_EQ(steps[6].kind, ScriptStep::Press);
  EXPECT_EQ(steps[6].button, pc98::MouseLeft);
  EXPECT_EQ(steps[7].milliseconds, 250);
  // F1 and F10 give two bytes each, ESC and a letter, and LEFT and BS both give 0x08, so eleven
  // keys make thirteen bytes.
  EXPECT_EQ(steps[8].bytes, std::string("\x1b\x0d\x0b\x0a\x08\x0c\x08\x1bS\x1bZ\x41\x7f"));
  // The two kanji become two bytes each and the half-width kana one byte each; the '#' begins no
  // comment here.
  EXPECT_EQ(steps[9].bytes, "\x90\x56\x8b\x4b \xcf\xb3\xbd # kept");
  EXPECT_EQ(steps[10].kind, ScriptStep::Screenshot);
  EXPECT_EQ(steps[10].file, "out/a.png");
  EXPECT_FALSE(steps[10].pointer);
}

TEST(Script, MidiInLinesAreBytes) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(host::parseScript("midi-in 90 3C 64 # C\nmidi-in 3c 0 f8\n", steps, error)) << error;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, ScriptStep::MidiIn);
  EXPECT_EQ(steps[0].bytes, std::string("\x90\x3c\x64"));
  // The length is given because the middle byte is zero: built from the literal alone, the string
  // would end after 0x3c.
  EXPECT_EQ(steps[1].bytes, std::string("\x3c\x00\xf8", 3));
  EXPECT_EQ(steps[1].line, 2);
}

}  // namespace
