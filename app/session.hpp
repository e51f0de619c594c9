// The door through which the song tools (tools/) and the fuzz targets
// (fuzz/) reach the program: the editor on an attached machine, run for a
// song outside its own loop (opened and drawn as the load command draws
// it, turned to a page, compiled and played as Play does), the song file's
// reader and writer, and the pieces the fuzz targets try. Besides
// app/main.hpp (attachMachine, resetRunState, tavriMain) this is the one
// program header they include; they reach the program's records only
// through the functions here, and name the types and values that come with
// it. Everything runs on the attached machine; nothing here touches a
// host.
#pragma once

#include <cstdint>
#include <vector>

#include "app/main.hpp"
#include "app/songfile.hpp"
#include "base/imagerects.hpp"
#include "base/options.hpp"
#include "base/playsettings.hpp"
#include "drivers/voicefile.hpp"
#include "playback/compiled.hpp"
#include "score/songmodel.hpp"

// ---- The editor ----

// Start-up in the display scheme (0..2) from the records of a freshly
// loaded program (resetRunState): 0, else the exit status of a failed
// start-up (the screen then given back). With `drawn` false nothing is
// drawn, then or later, for a run whose screen nobody sees: all else the
// editor does is the same.
int sessionStart(int16_t scheme, bool drawn = true);
// sessionStart, then the song file `dosName` (a Shift-JIS name in the
// current folder) read into the Score and drawn on page 0 as after loading
// it. Returns 0 with the reader's SongFileResult in `read` (the song drawn
// only when it opened), else the exit status of a failed start-up.
int sessionOpen(const char* dosName, int16_t scheme, int16_t& read, bool drawn = true);
// The editor's own loop, until the run ends.
void sessionMainLoop();
void sessionClose();

// ---- What the editor holds ----

const Score& sessionScore();
const SongHeader& sessionSongHeader();
const EditorState& sessionEditorState();
const char* sessionSongName();  // Shift-JIS, without its extension
int sessionSongLength();        // steps: songLength()

// ---- The screen ----

// Page 0..39 turned to by a click on the page bar, at the first y that
// chooses it, the pointer then left there: the 48 columns, the column
// cursor and, from the pass after the click, the page's number.
int16_t sessionPageBarY(int16_t page);
void sessionTurnToPage(int16_t page);
// The column cursor put (XOR) where the editor keeps it: put twice, the
// page is as it was. A page's picture is the score without it.
void sessionPutColumnCursor();
// The screen point of pitch position `position` in the column of page step
// `pageStep` (0..47), at the column's middle.
void sessionStaffPoint(int pageStep, int position, int16_t& x, int16_t& y);
// Step `step` of the Score drawn in column `column` (0..47) of page 0.
void sessionDrawColumn(int16_t column, int16_t step);
void sessionSelectDrawingPage(int16_t page);
// The glyph sheet file loaded into the planes of the drawing page: the
// bytes read.
int32_t sessionLoadGlyphSheet();

// ---- Compiling and playing ----

// Playing from `step` as a right click on it and on the Play button does:
// the page holding the step is on view first (so the key shown is the key
// the step is played in), then the Play command's start step is set.
void sessionChooseStartStep(int step);
// The play settings a play or audition takes from the song header.
PlaySettings sessionTakePlaySettings();
// Pass 1 from step `start` over the Score's songLength() steps, as Play
// begins it: the tick at which each step stands (a step that takes no time
// at the tick of the step after it). false when the step tables do not
// fit (nothing kept).
bool sessionStepTimes(int start, std::vector<uint32_t>& times);
// What Play compiles from step `start`: pass 1, the play settings taken
// from the song header, passes 2 to 4 within `limits` on their channel.
// The step times as sessionStepTimes gives them when `stepTimes` is
// given. On CompileDone the caller owns `out` (compiledSongRelease); a
// step table that does not fit is CompileSongShort.
CompileResult sessionCompile(int start, const CompileLimits& limits, CompiledSong& out,
                             std::vector<uint32_t>* stepTimes = nullptr);
// Timer input clocks (2.4576 MHz) from one interrupt Play counts to the
// next at `tempo`.
int64_t sessionTimerClocks(int tempo);
// The Play command from the start step: the device chosen, the song
// compiled within `limits`, the start prompt, the playback.
void sessionPlay(const CompileLimits& limits);
uint16_t sessionGroupsSent();  // groups the timer interrupt has sent of the play under way
// The channel assignment of the FM playback over a compilation's groups,
// into tables obtained and released here; false when they do not fit.
bool sessionAssignFmChannels(const CompiledSong& compiled);
// The GS reset message the MIDI playback begins with.
std::vector<uint8_t> sessionGsReset();

// ---- The FM voice ----

// Voice record `voice` of FM.TDT programmed into the YM2203's three
// channels: 0, or -1 when the file holds none (nothing shown). A record the
// file does not hold falls back to record 0, and `voice` then becomes 0.
int16_t sessionLoadVoice(int16_t& voice);
const FmVoice& sessionFmVoice();  // the voice read last
// Up to three notes on the three channels, as audition sounds them; off.
void sessionFmNotes(const int* notes, int count);
void sessionFmNotesOff();

// ---- Writing into the Score ----

// The song file read into the Score and the song header as the load
// command reads it, nothing drawn: the reader's SongFileResult, `header`
// as read.
int16_t sessionReadSong(const char* dosName, SongHeader& header);
void sessionPutSlot(int step, int slot, uint16_t code, uint8_t place);
void sessionClearScore();
void sessionSetKeySignature(int16_t key);  // the key on view
// A MIDI keyboard's bytes as the main loop takes them from the input
// board, the palette on `symbol` (a kind of the palette row, the key
// signature 31 or the edit tool 30) and the column cursor on step `start`:
// each key entered and sounded, the cursor moved on. The column cursor's
// step afterwards.
int sessionPlayKeys(int16_t symbol, int start, const uint8_t* bytes, size_t count);

// ---- The option letters ----

// The letters of a command line read into the program's options, as at the
// start of a run; the options then.
ProgramOptions sessionReadOptionLetters(int argc, const char* const* argv);
