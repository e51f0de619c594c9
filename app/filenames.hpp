// File names as the program handles them: Shift-JIS bytes, in which a
// double-byte character's second byte may be any of 0x40-0xFC, the path
// separator 0x5C included. Every test on a name therefore walks it by
// characters.
#pragma once

#include <cstdint>

// True for the first byte of a double-byte Shift-JIS character.
constexpr bool sjisLeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Two names alike as MS-DOS compares them: ASCII letters in either case.
bool fileNameEqual(const char* a, const char* b);
// Cuts name to at most maxBytes bytes, never between the two bytes of a
// double-byte character. A lead byte left without its second byte at the
// end is dropped as well.
void fileNameCut(char* name, int maxBytes);
// True when name names a file of the current directory: it holds no path
// separator ('/' or '\' as a character of its own) and is not "." or "..".
bool fileNameInFolder(const char* name);
// True when MS-DOS holds name as the base of a file name: it is in the
// current directory and holds no '.' and no byte DOS refuses in a name (a
// space, a control character, "*+,/:;<=>?[\]| ). The base's length is not
// looked at: DOS cuts it to dosBaseBytes.
bool fileNameDosHolds(const char* name);
constexpr int dosBaseBytes = 8;
