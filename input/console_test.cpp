/*
 * Checks the console functions against a recording machine: output is compared byte for byte with
 * the expected sequences, and input is scripted as pending keys or typed lines. The fixture
 * attaches its machine before each test, because the functions reach it through a global rather
 * than a parameter.
 */
#include "input/console.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { attachMachine(&machine_); }
  // Clearing first means the result holds only what `f` printed, so cases can share one machine.
  std::string printed(const std::function<void()>& f) {
    machine_.consoleOutput.clear();
    f();
    return machine_.consoleOutput;
  }
  pc98::RecordingMachine machine_;
};

TEST_F(Console, PrintingHelpersSendTheirSequences) {
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string bytes;
  };
  // The erase case expects two sequences in a row, the move and then the erase. The Shift-JIS case
  // depends on the compiler storing narrow literals in that encoding. The counted case gives its
  // length explicitly, since a plain C string would end at the embedded NUL.
  const Case cases[] = {
      {"move", [] { consoleMoveTo(12, 27); }, "\x1b[12;27H"},
      {"colour", [] { consoleAttribute(37); }, "\x1b[37m"},
      {"reverse", [] { consoleAttribute(47); }, "\x1b[47m"},
      {"erase row", [] { consoleEraseRow(13); }, "\x1b[13;77H\x1b[1K"},
      {"right", [] { consoleMoveRight(3); }, "\x1b[3C"},
      {"clear", [] { consoleClearScreen(); }, "\x1b[2J"},
      {"cursor on", [] { consoleShowCursor(true); }, "\x1b[>5l"},
      {"cursor off", [] { consoleShowCursor(false); }, "\x1b[>5h"},
      {"keys on", [] { consoleShowFunctionKeys(true); }, "\x1b[>1l"},
      {"keys off", [] { consoleShowFunctionKeys(false); }, "\x1b[>1h"},
      {"format", [] { consolePrint("MAKE STEP = %4d", 7); }, "MAKE STEP =    7"},
      // Shift-JIS passes through the formatting as bytes, 0x5C second
      // bytes (表) included.
      {"shift-jis", [] { consolePrint("ﾒﾓﾘ不足 %s表", "ｱ"); },
       "\xD2\xD3\xD8\x95\x73\x91\xAB \xB1\x95\x5C"},
      {"counted bytes", [] { consoleWrite("ab\0cd", 5); }, std::string("ab\0cd", 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.call), c.bytes) << c.what;
}

TEST_F(Console, LongTextIsPrintedWhole) {
  // With the brackets the text is 702 bytes, well over consolePrint's 256-byte buffer, so this
  // takes the path that formats the arguments a second time.
  const std::string name(700, 'A');
  EXPECT_EQ(printed([&] { consolePrint("[%s]", name.c_str()); }), "[" + name + "]");
}

TEST_F(Console, DirectInputGivesZeroWhenNothingWaits) {
  // consoleReadByte must hand over an ESC and the bytes after it one by one, without the folding
  // that consoleReadKey does.
  machine_.keys = {0x1B, 0x5B, 0xB1};
  EXPECT_TRUE(consoleKeyPending());
  EXPECT_TRUE(consoleKeyPending());  // the test takes nothing
  EXPECT_EQ(consoleReadByte(), 0x1B);
  EXPECT_EQ(consoleReadByte(), 0x5B);
  EXPECT_EQ(consoleReadByte(), 0xB1);  // bytes above 0x7F are not negative
  EXPECT_FALSE(consoleKeyPending());
  EXPECT_EQ(consoleReadByte(), 0);
}

TEST_F(Console, StandardInputAndLineInput) {
  machine_.typedLines = {"ab", "SONG1234X", "x"};
  EXPECT_EQ(consoleReadChar(), 'a');
  EXPECT_EQ(consoleReadChar(), 'b');
  // The end of a typed line arrives as a newline character before the next line begins.
  EXPECT_EQ(consoleReadChar(), '\n');

  char line[9];
  // Nine bytes hold eight characters and the NUL. The X that does not fit is dropped, not kept for
  // the next read.
  EXPECT_EQ(consoleReadLine(line, sizeof line), 8);
  EXPECT_STREQ(line, "SONG1234");
  // No room at all: nothing is written and no line is taken.
  EXPECT_EQ(consoleReadLine(line, 0), 0);
  // Reading "x" here proves both that the zero-size call took no line and that no rest of the long
  // one was left over.
  EXPECT_EQ(consoleReadLine(line, sizeof line), 1);
  EXPECT_STREQ(line, "x");
}

}  // namespace
