/*
 * Turns the program's console calls into DOS and BIOS calls on the global machine. Printed text
 * ends in consoleWrite(), and the cursor, colour and erase helpers reach it through
 * consolePrint(), which formats their escape sequences. For reading, consoleReadKey() builds on
 * consoleReadByte(), whose 0 for an empty keyboard ends its loop.
 */
#include "input/console.hpp"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/hardware.hpp"

// The row a message is erased in is blanked up to this column.
constexpr int eraseColumn = 77;

void consoleWrite(const char* bytes, int count) {
  // A negative count, as vsnprintf returns on an error, would become a huge size_t; it prints
  // nothing instead.
  if (count > 0) machine->dosWriteConsole(bytes, size_t(count));
}

void consolePrint(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the copy for a second pass has to be made before it.
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  // The length leaves out the closing NUL: 255 characters still fit in small, 256 take the second
  // pass.
  if (length < int(sizeof small)) {
    consoleWrite(small, length);
  } else {
    // Rare long texts (a file name in a message) are printed whole.
    std::string large(size_t(length) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, again);
    consoleWrite(large.data(), length);
  }
  va_end(again);
}

void consoleMoveTo(int row, int column) { consolePrint("\x1b[%d;%dH", row, column); }

void consoleAttribute(int code) { consolePrint("\x1b[%dm", code); }

void consoleEraseRow(int row) {
  consoleMoveTo(row, eraseColumn);
  consolePrint("\x1b[%dK", 1);
}

void consoleMoveRight(int columns) { consolePrint("\x1b[%dC", columns); }

void consoleClearScreen() { consolePrint("\x1b[2J"); }

void consoleShowCursor(bool shown) { consolePrint(shown ? "\x1b[>5l" : "\x1b[>5h"); }

void consoleShowFunctionKeys(bool shown) { consolePrint(shown ? "\x1b[>1l" : "\x1b[>1h"); }

int16_t consoleReadByte() {
  const int b = machine->dosDirectConsoleInput();
  return b < 0 ? 0 : int16_t(b & 0xFF);
}

int16_t consoleReadKey() {
  constexpr int16_t escape = 0x1B;
  const int16_t b = consoleReadByte();
  if (b != escape) return b;
  int following = 0;
  while (consoleReadByte() != 0) ++following;
  return following ? 0 : escape;
}

bool consoleKeyPending() { return machine->dosKeyPending(); }

int16_t keyboardSense() {
  constexpr uint16_t keyboardBiosSense = 0x0100;  // AH 01h
  pc98::Registers r;
  r.ax = keyboardBiosSense;
  machine->int18h(r);
  // A nonzero BH says that a key waits, with its byte in AL; -1 stays distinct from a key whose
  // byte is 0.
  return (r.bx >> 8) ? int16_t(r.ax & 0xFF) : int16_t(-1);
}

int consoleReadChar() { return machine->dosReadStandardInput(); }

int consoleReadLine(char* line, int size) {
  if (size <= 0) return 0;
  return machine->dosReadLine(line, size);
}
