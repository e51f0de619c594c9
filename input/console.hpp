// Text console services: printing through the console's escape sequences,
// and the three ways of reading the keyboard.
#pragma once

#include <cstdint>

// printf to the console.
void consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleWrite(const char* bytes, int count);
// "ESC[%d;%dH": rows and columns counted from 1.
void consoleMoveTo(int row, int column);
// "ESC[%dm" with the given attribute code (30 + colour, 40, 47, ...).
void consoleAttribute(int code);
// Blanks a row from column 1 to column 77: the cursor to (row, 77), then
// "ESC[1K".
void consoleEraseRow(int row);
// "ESC[%dC": the cursor n columns to the right.
void consoleMoveRight(int columns);
// "ESC[2J": the whole text layer blank.
void consoleClearScreen();
// The text cursor ("ESC[>5l" shows it, "ESC[>5h" hides it) and the
// function-key line ("ESC[>1l", "ESC[>1h").
void consoleShowCursor(bool shown);
void consoleShowFunctionKeys(bool shown);

// Keys as the console hands them over: the PC-98's codes. The main loop
// gives these a meaning beside ESC; the machine's key table names them for
// the hosts (SPACE, SHIFT+SPACE, PAGEDOWN, ..., CTRL+S).
constexpr int16_t keyEscape = 0x1B;
constexpr int16_t keySpace = 0x20;
constexpr int16_t keyShiftSpace = 0x10;
constexpr int16_t keyNextPage = 0x1C;      // PageDown: ROLL UP
constexpr int16_t keyPreviousPage = 0x1D;  // PageUp: ROLL DOWN
constexpr int16_t keyFirstPage = 0x1E;     // Home: HOME CLR
constexpr int16_t keyLastPage = 0x1F;      // End: HELP
constexpr int16_t keySave = 0x13;          // Ctrl+S
constexpr int16_t keyLoad = 0x0F;          // Ctrl+O
constexpr int16_t keyNewSong = 0x0E;       // Ctrl+N
constexpr int16_t keyUndo = 0x1A;          // Ctrl+Z
constexpr int16_t keyRedo = 0x19;          // Ctrl+Y

// Direct console input (MS-DOS 06h): the next pending byte, or 0.
int16_t consoleReadByte();
// The key of one pass of an input loop: consoleReadByte, except that an
// ESC followed at once by more bytes (a function key's sequence) takes
// those bytes and reads as 0. Only a lone ESC reads as ESC.
int16_t consoleReadKey();
// True while a key is waiting; the key stays.
bool consoleKeyPending();
// The keyboard BIOS's sense: the byte of the key that waits first, or -1
// when none does; the key stays, and no time is waited (a loop that polls
// the mouse may look at the keys besides without slowing).
int16_t keyboardSense();
// One character of standard input, as getchar() reads it (a whole line is
// typed first).
int consoleReadChar();
// One echoed line, ended by Return, without its line end; NUL-terminated,
// at most size - 1 bytes. Returns the length.
int consoleReadLine(char* line, int size);
