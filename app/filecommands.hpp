// The file commands of the header strip: load (読込), save (保存, with a
// new name through the entry 新規), erase (消去) and quit (終了).
//
// The main loop calls each with the pointer hidden. Each asks for a
// confirmation (left button: yes, right button: no) before it acts and
// ends, unless the quit was confirmed, once the left button is up.
//
// A song in memory is never given up for nothing: load replaces it only
// with a file that opened and read, save leaves the old file as it was when
// writing fails, and either failure is told on row 13 and waits for a
// click.
#pragma once

#include <cstdint>

void loadCommand();
// The song file `fileName` (Shift-JIS, in the current folder) loaded right
// after start-up, as a confirmed load command loads it.
void loadSongAtStart(const char* fileName);
void saveCommand();
// Ctrl+S: the song written over the file it was loaded from or last saved
// to, as the save command writes it, without the list and the question;
// true when it was, and "saved" stands on the prompt row (the caller takes
// it away). A failure is told as the save command tells it. Without such a
// file yet (a new song, or one named 新規) it is the save command.
bool saveOverSongFile();
void eraseCommand();
// True when the user confirmed: the run is to end.
bool quitCommand();

// songName from a file name: the name up to its first '.', at most
// songNameBytes - 1 bytes of it.
void takeSongName(const char* fileName);

// What a confirmed load draws once the file is in the Score and songName
// is set: page 0 with the key-signature cell, the header values, the
// column cursor and the song's name. (The export tools show a song as the
// editor does after loading it.)
void drawLoadedSong();

// The column cursor put (XOR) where the main loop keeps it.
void putColumnCursor();
// The tempo, channel and voice of the song header in the header strip.
void printHeaderValues();

// Left up, then the mouse read until a button is down: true for the left
// button (also when both are down), false for the right one.
bool confirmationWait();

// The entry of the save command's list that asks for a new name. The list
// offers it also when the directory has no such file.
constexpr const char* newSongEntry = "新規.SDT";
constexpr const char* newSongName = "新規";
// The name a new song gets when none is typed.
constexpr const char* defaultSongName = "TAVRI";
