// Text files as the C runtime of MS-DOS reads them: buffered, CR LF read
// as '\n', and Ctrl-Z ending the file.
#pragma once

#include <cstdint>

struct TextFile {
  int handle = -1;  // DOS handle, -1 when closed
  uint8_t buffer[512] = {};
  int length = 0;      // bytes in buffer
  int position = 0;    // next byte in buffer
  bool ended = false;  // end of file or a read error seen
};

// Opens a file for reading in text mode; false when it cannot be opened.
bool textOpen(TextFile& file, const char* name);
void textClose(TextFile& file);
// The next character, or -1 at the end of the file.
int textGetChar(TextFile& file);
int textPeekChar(TextFile& file);
// Reads a line as fgets does: at most size - 1 characters, stopping after
// '\n'; false when the file had ended before any character.
bool textReadLine(TextFile& file, char* line, int size);
// Skips white space; the next character is then textPeekChar's.
void textSkipSpace(TextFile& file);
// Skips white space, then reads a number of at most maxChars characters:
// decimal with an optional sign, or hexadecimal digits. false when the file
// ends or the next character begins no number (nothing is then consumed
// but the white space and a sign without digits).
bool textReadDecimal(TextFile& file, int maxChars, long& value);
bool textReadHex(TextFile& file, int maxDigits, unsigned long& value);

// Scans a hexadecimal number from a string as "%x" does: blanks skipped,
// digits up to the first other character. Returns 0 when there is none.
unsigned long scanHex(const char* text);
