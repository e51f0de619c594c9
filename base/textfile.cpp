/*
 * Reads text through a 512-byte buffer in layers: rawByte refills and delivers bytes, textGetChar
 * turns them into text characters, and the line and number readers build on that and textPeekChar.
 * The state lives in the caller's TextFile, so textOpen must succeed before reading.
 */
#include "base/textfile.hpp"

#include "base/hardware.hpp"

namespace {

constexpr int ctrlZ = 0x1A;

bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refills only when the buffer is used up. A read error counts as the end, and ended keeps later
// calls from asking DOS again.
int rawByte(TextFile& f) {
  if (f.position >= f.length) {
    if (f.ended) return -1;
    const int n = machine->dosRead(f.handle, f.buffer, int(sizeof f.buffer));
    if (n <= 0) {
      f.ended = true;
      return -1;
    }
    f.length = n;
    f.position = 0;
  }
  return f.buffer[f.position++];
}

// Valid only right after rawByte delivered a byte: position is then at least 1, even after a
// refill.
void unreadByte(TextFile& f) { --f.position; }

void skipSpace(TextFile& f) {
  while (isSpace(textPeekChar(f))) textGetChar(f);
}

}  // namespace

bool textOpen(TextFile& file, const char* name) {
  file = TextFile{};
  file.handle = machine->dosOpen(name, pc98::DosOpenRead);
  return file.handle >= 0;
}

void textClose(TextFile& file) {
  if (file.handle >= 0) machine->dosClose(file.handle);
  file.handle = -1;
}

int textGetChar(TextFile& file) {
  int c = rawByte(file);
  if (c == ctrlZ) {
    // Leaving Ctrl-Z in the buffer makes each later call meet it again and return -1.
    unreadByte(file);  // the end stays the end
    return -1;
  }
  if (c == '\r') {
    int next = rawByte(file);
    if (next == '\n') return '\n';
    // A lone CR stays a CR, and the byte after it is kept for the next call.
    if (next >= 0) unreadByte(file);
  }
  return c;
}

int textPeekChar(TextFile& file) {
  int c = rawByte(file);
  if (c < 0) return -1;
  unreadByte(file);
  if (c == ctrlZ) return -1;
  if (c == '\r') {
    // A CR read alone or before LF: peek only needs to tell it is blank.
    return '\r';
  }
  return c;
}

bool textReadLine(TextFile& file, char* line, int size) {
  int n = 0;
  while (n < size - 1) {
    int c = textGetChar(file);
    if (c < 0) break;
    line[n++] = char(c);
    if (c == '\n') break;
  }
  if (size > 0) line[n] = '\0';
  return n > 0;
}

void textSkipSpace(TextFile& file) { skipSpace(file); }

// The sign uses up one of maxChars: "-12" with maxChars 2 gives -1 and leaves the 2 unread. On
// failure value is unchanged.
bool textReadDecimal(TextFile& file, int maxChars, long& value) {
  skipSpace(file);
  int c = textPeekChar(file);
  bool negative = false;
  int used = 0;
  if (c == '+' || c == '-') {
    textGetChar(file);
    negative = c == '-';
    ++used;
    c = textPeekChar(file);
  }
  if (c < '0' || c > '9' || used >= maxChars) return false;
  long v = 0;
  while (used < maxChars && (c = textPeekChar(file)) >= '0' && c <= '9') {
    textGetChar(file);
    v = v * 10 + (c - '0');
    ++used;
  }
  value = negative ? -v : v;
  return true;
}

bool textReadHex(TextFile& file, int maxDigits, unsigned long& value) {
  skipSpace(file);
  if (hexDigit(textPeekChar(file)) < 0) return false;
  unsigned long v = 0;
  int digits = 0;
  int d;
  while (digits < maxDigits && (d = hexDigit(textPeekChar(file))) >= 0) {
    textGetChar(file);
    v = v * 16 + unsigned(d);
    ++digits;
  }
  value = v;
  return true;
}

unsigned long scanHex(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  unsigned long v = 0;
  int d;
  while ((d = hexDigit(static_cast<unsigned char>(*text))) >= 0) {
    // Keeps the low 32 bits where long is wider, so "123456789" gives 0x23456789.
    v = (v * 16 + unsigned(d)) & 0xFFFFFFFFul;
    ++text;
  }
  return v;
}
