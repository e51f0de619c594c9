/*
 * Drives the editor from outside its main loop by setting the shared records that its commands
 * work on, then calling the same commands. A run starts with sessionStart or sessionOpen, which
 * put those records in a fresh state, and ends with sessionClose. Between them the functions read
 * and change the one global score, song header, editor state and loop state, so what one call
 * leaves there is what the next works on. Compiling borrows the step tables for the length of a
 * call and gives them back before it returns.
 */
#include "app/session.hpp"

#include <algorithm>

#include "app/filecommands.hpp"
#include "app/headercontrols.hpp"
#include "app/mainloop.hpp"
#include "app/midientry.hpp"
#include "app/startup.hpp"
#include "base/hardware.hpp"
#include "base/resources.hpp"
#include "display/graphics.hpp"
#include "display/raster.hpp"
#include "drivers/rs232c.hpp"
#include "drivers/ym2203.hpp"
#include "input/midiinput.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/fmplayback.hpp"
#include "playback/playcommand.hpp"
#include "playback/scheduler.hpp"
#include "score/entry.hpp"
#include "score/rendering.hpp"
#include "score/song.hpp"

namespace {

// The tick at which each of the first `length` steps stands, from the step
// tables pass 1 has filled, as Play's second pass places them.
std::vector<uint32_t> stepTimesOfTables(int length) {
  // The clock carries the time on from step to step, so the steps must be taken in order from 0,
  // even when playing starts later.
  std::vector<uint32_t> times(size_t(std::max(length, 0)));
  StepClock clock;
  for (int j = 0; j < length; ++j) times[size_t(j)] = stepClockNext(clock, j);
  return times;
}

// Pass 1 from `start` over the Score's steps (a table of one step for an
// empty Score).
bool passOneFrom(int start) {
  // On true the step tables stay obtained, and the caller must release them with stepTablesRelease
  // once it has read them.
  const int length = songLength();
  if (!stepTablesObtain(std::max(length, 1))) return false;
  buildStepTables(start, length, false);
  return true;
}

}  // namespace

// The reset comes first, so that it cannot undo the drawing switch and the scheme set after it.
int sessionStart(int16_t scheme, bool drawn) {
  resetRunState();
  setDrawingOn(drawn);
  programOptions.displayScheme = scheme;
  return startup();
}

int sessionOpen(const char* dosName, int16_t scheme, int16_t& read, bool drawn) {
  if (const int stopped = sessionStart(scheme, drawn)) return stopped;
  // The main loop hides the pointer while a command draws.
  mouseHide();
  read = songFileRead(dosName, score.code, score.place, songHeader);
  // Any result but SongFileMissing takes the name and draws, so a file that opened but did not
  // read to its end is shown as far as the Score holds it.
  if (read != SongFileMissing) {
    takeSongName(dosName);
    drawLoadedSong();
  }
  mouseShow();
  return 0;
}

void sessionMainLoop() { mainLoop(); }

void sessionClose() { shutdown(); }

const Score& sessionScore() { return score; }
const SongHeader& sessionSongHeader() { return songHeader; }
const EditorState& sessionEditorState() { return editorState; }
const char* sessionSongName() { return resources.songName; }
int sessionSongLength() { return songLength(); }

// The division rounds up, because rounding down could give the last y of the page before. With a
// span of 100 and 40 pages, page 1 begins at 2.5 and gets (100 + 39) / 40 = 3.
int16_t sessionPageBarY(int16_t page) {
  const int span = pageBarBottom + 1 - pageBarTop;
  return int16_t(pageBarTop + (page * span + pageCount - 1) / pageCount);
}

void sessionTurnToPage(int16_t page) {
  const int16_t y = sessionPageBarY(page);
  pageBar(1, y, loopState.cursorColumn, loopState.cursorPageStep);
  // The pointer still on the bar: the next pass shows the page's number.
  pageBar(0, y, loopState.cursorColumn, loopState.cursorPageStep);
}

void sessionPutColumnCursor() { putColumnCursor(); }

// Positions count downwards, 4 dots apart, from 32 below the row's top: position 5 lies at rowTop
// + 52.
void sessionStaffPoint(int pageStep, int position, int16_t& x, int16_t& y) {
  x = int16_t(columnLeft(int16_t(pageStep % columnsPerRow)) + columnWidth / 2);
  y = int16_t(rowTop(int16_t(pageStep / columnsPerRow)) + 32 + 4 * position);
}

void sessionDrawColumn(int16_t column, int16_t step) { drawColumn(column, step); }

void sessionSelectDrawingPage(int16_t page) { selectDrawingPage(page); }

int32_t sessionLoadGlyphSheet() { return loadGlyphSheet(GlyphSheet); }

void sessionChooseStartStep(int step) {
  const int16_t page = int16_t(step / stepsPerPage);
  if (page != editorState.page) sessionTurnToPage(page);
  editorState.playStartStep = int16_t(step);
}

PlaySettings sessionTakePlaySettings() {
  takePlaySettings();
  return playSettings;
}

bool sessionStepTimes(int start, std::vector<uint32_t>& times) {
  if (!passOneFrom(start)) return false;
  times = stepTimesOfTables(songLength());
  stepTablesRelease();
  return true;
}

CompileResult sessionCompile(int start, const CompileLimits& limits, CompiledSong& out,
                             std::vector<uint32_t>* stepTimes) {
  // Returning here leaves both `out` and `stepTimes` as the caller passed them.
  if (!passOneFrom(start)) return CompileSongShort;
  const int length = songLength();
  if (stepTimes) *stepTimes = stepTimesOfTables(length);
  takePlaySettings();
  const CompileResult result = compileSong(length, playSettings.channel, limits, out);
  stepTablesRelease();
  return result;
}

// Widened before multiplying, so the product is formed in 64 bits. At tempo 120, with 5 ms between
// counted interrupts, it is 12288 clocks.
int64_t sessionTimerClocks(int tempo) {
  return int64_t(tickDivisor(tempo, false)) * tickInterruptsPerCount(tempo, false);
}

void sessionPlay(const CompileLimits& limits) { playSong(limits); }

uint16_t sessionGroupsSent() { return scheduler.groupIndex.load(); }

bool sessionAssignFmChannels(const CompiledSong& compiled) {
  // The groups are only lent: `compiled` keeps them, and the pointer is cleared again below.
  playBuffers.playbuf = compiled.groups;
  playBuffers.groupCount = uint16_t(compiled.groupCount);
  // One row more than there are groups, four words to a row: 4 groups take 5 * 8 = 40 bytes.
  const size_t rows = (size_t(playBuffers.groupCount) + 1) * sizeof(uint16_t[4]);
  fmPlayback.fmBlockRows = static_cast<uint16_t(*)[4]>(memAllocate(rows));
  fmPlayback.fmFnumRows = static_cast<uint16_t(*)[4]>(memAllocate(rows));
  const bool fits = fmPlayback.fmBlockRows && fmPlayback.fmFnumRows;
  if (fits) fmAssignChannels();
  memRelease(fmPlayback.fmBlockRows);
  memRelease(fmPlayback.fmFnumRows);
  fmPlaybackReset();
  playBuffers.playbuf = nullptr;
  playBuffers.groupCount = 0;
  return fits;
}

std::vector<uint8_t> sessionGsReset() {
  return std::vector<uint8_t>(GsResetMessage, GsResetMessage + sizeof GsResetMessage);
}

int16_t sessionLoadVoice(int16_t& voice) { return fmLoadVoice(voice); }

const FmVoice& sessionFmVoice() { return fmDriver.fmVoice; }

void sessionFmNotes(const int* notes, int count) {
  uint16_t blocks[4] = {}, fnums[4] = {};
  // Notes past the third are dropped, and entries without a note stay 0.
  for (int c = 0; c < count && c < 3; ++c) {
    blocks[c] = fmNoteBlock(notes[c]);
    fnums[c] = fmNoteFnum(notes[c]);
  }
  fmSetNotes(blocks, fnums);
}

void sessionFmNotesOff() { fmAllNotesOff(); }

// Both headers are set whatever the result, so after a failed read songHeader holds what `header`
// then holds.
int16_t sessionReadSong(const char* dosName, SongHeader& header) {
  const int16_t read = songFileRead(dosName, score.code, score.place, header);
  songHeader = header;
  return read;
}

// Nothing is checked: the step and slot must lie within the Score. Code 0 leaves the slot free for
// MIDI entry.
void sessionPutSlot(int step, int slot, uint16_t code, uint8_t place) {
  score.code[step][slot] = code;
  score.place[step][slot] = place;
}

void sessionClearScore() { clearScore(); }

void sessionSetKeySignature(int16_t key) { editorState.keySignature = key; }

int sessionPlayKeys(int16_t symbol, int start, const uint8_t* bytes, size_t count) {
  moveColumnCursorTo(int16_t(std::clamp(start, 0, scoreCapacity - 1)));
  loopState.currentSymbol = symbol;
  // Keys enter symbols only in PaletteModeRow; in the other two modes they just sound.
  loopState.paletteMode = symbol == KeySignature ? PaletteModeKeySignature
                          : symbol == EditTool   ? PaletteModeEditTool
                                                 : PaletteModeRow;
  // Both resets keep a half-received message or a key still held in an earlier call from reaching
  // into this one.
  midiInputReset();
  midiEntryReset();
  MidiKey key;
  for (size_t i = 0; i < count; ++i) {
    // A key is handed on only when a byte completes it. Two keys pressed together at step 10 and
    // both released enter one chord there and return 11; if one stays down, the result is still
    // 10.
    if (midiInputTake(bytes[i], key)) midiEntryKey(key);
  }
  return stepsPerPage * editorState.page + loopState.cursorPageStep;
}

ProgramOptions sessionReadOptionLetters(int argc, const char* const* argv) {
  readOptionLetters(argc, argv);
  return programOptions;
}
