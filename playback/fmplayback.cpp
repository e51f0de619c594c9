#include "playback/fmplayback.hpp"

#include "base/hardware.hpp"
#include "base/texts.hpp"
#include "drivers/ym2203.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/playing.hpp"
#include "playback/scheduler.hpp"

FmPlaybackState fmPlayback;

void fmPlaybackReset() { fmPlayback = {}; }

namespace {

constexpr int channels = 3;
constexpr uint16_t rekeyFlag = 0x80;

// A channel during the assignment: free while note is 0 and fresh clear.
struct ChannelState {
  uint8_t note = 0;    // MIDI note it holds
  bool fresh = false;  // received its note in the current group
  uint16_t start = 0;  // group in which it last took a note while free
};

bool isFree(const ChannelState& c) { return c.note == 0 && !c.fresh; }

void freeChannels(ChannelState* ch, const uint8_t* bytes, int n) {
  for (int j = 1; j < n; j += 2) {
    if (bytes[j + 1] != 0) continue;
    for (int c = 0; c < channels; ++c) {
      if (ch[c].note != 0 && ch[c].note == bytes[j]) {
        ch[c].note = 0;
        break;
      }
    }
  }
}

void placeNotes(ChannelState* ch, const uint8_t* bytes, int n, uint16_t group) {
  int placed = 0;
  for (int j = 1; j < n; j += 2) {
    if (bytes[j + 1] == 0) continue;
    int c = 0;
    while (c < channels && !isFree(ch[c])) ++c;
    if (c < channels) {
      ch[c] = ChannelState{bytes[j], true, group};
      if (++placed == channels) return;
      continue;
    }
    // No channel free: one is taken over and the group's other notes are
    // dropped. The search begins with channel `placed` and compares each
    // channel's start with channel 0's; the last one earlier than it wins.
    int choice = placed;
    for (int k = 0; k < channels; ++k) {
      if (ch[k].start < ch[0].start) choice = k;
    }
    ch[choice].note = bytes[j];
    ch[choice].fresh = true;
    return;
  }
}

void fillRow(ChannelState* ch, uint16_t i) {
  for (int c = 0; c < channels; ++c) {
    if (isFree(ch[c])) continue;  // the row stays 0: silent
    uint16_t block = fmNoteBlock(ch[c].note);
    const uint16_t fnum = fmNoteFnum(ch[c].note);
    if (ch[c].fresh) {
      ch[c].fresh = false;
      // A new note at the pitch the channel had a row before must attack
      // again: fmSetNotes keys off on the flag.
      if ((block & 0x3F) == (fmPlayback.fmBlockRows[i - 1][c] & 0x3F) &&
          fnum == fmPlayback.fmFnumRows[i - 1][c])
        block |= rekeyFlag;
    }
    fmPlayback.fmBlockRows[i][c] = block;
    fmPlayback.fmFnumRows[i][c] = fnum;
  }
}

void printAt(int row, int column, const char* text) {
  consoleMoveTo(row, column);
  consolePrint("%s", text);
}

// The tables, zero-filled, or nullptr after the memory message.
uint16_t (*obtainTable(const char* buffer))[4] {
  auto* table = static_cast<uint16_t(*)[4]>(
      memAllocate((size_t(playBuffers.groupCount) + 1) * sizeof(uint16_t[4])));
  if (!table) {
    consoleMoveTo(13, 27);
    consolePrint(programText(TextMemoryShortOf), buffer);
    consoleReadChar();
    consoleEraseRow(13);
  }
  return table;
}

void releaseTables() {
  memRelease(fmPlayback.fmBlockRows);
  memRelease(fmPlayback.fmFnumRows);
  fmPlayback.fmBlockRows = nullptr;
  fmPlayback.fmFnumRows = nullptr;
}

}  // namespace

void fmAssignChannels() {
  ChannelState ch[channels];
  for (uint16_t i = 1; i <= playBuffers.groupCount; ++i) {
    const uint8_t* bytes = playBuffers.playbuf[i].bytes;
    const int n = findByte(bytes, groupEnd);
    freeChannels(ch, bytes, n);
    placeNotes(ch, bytes, n, i);
    fillRow(ch, i);
  }
}

void runFmPlayback() {
  fmPlayback.fmBlockRows = obtainTable("*FMdata1");
  if (!fmPlayback.fmBlockRows) return;
  fmPlayback.fmFnumRows = obtainTable("*FMdata2");
  if (!fmPlayback.fmFnumRows) {
    releaseTables();
    return;
  }
  fmAssignChannels();

  fmAllNotesOff();
  scheduler.timerCount = 0;
  scheduler.groupIndex = 0;
  installTickHandler();
  programTickRate();  // the timer interrupt stays masked until the start click

  mouseShow();
  printAt(13, 30, programText(TextStartPrompt));
  awaitStartClick();
  printAt(13, 30, programText(TextStopPrompt));
  unmaskTimerInterrupt();
  playUntilStopped();

  mouseHide();
  printAt(13, 30, programText(TextPromptBlank));
  maskTimerInterrupt();
  removeTickHandler();
  fmAllNotesOff();
  // The key that stopped the playback must not reach the main loop.
  while (consoleKeyPending()) consoleReadByte();
  releaseTables();
}
