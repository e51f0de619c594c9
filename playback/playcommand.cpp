/*
 * Starts a play by checking in turn that the Score has notes and that its step tables fit in
 * memory, then runs the device playback between building and releasing them.
 */
#include "playback/playcommand.hpp"

#include "base/resources.hpp"
#include "base/texts.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "score/song.hpp"

void playSong(const CompileLimits& limits) {
  const int length = songLength();
  if (length == 0) {
    consoleMoveTo(13, 31);
    consolePrint("%s", programText(TextNoNoteData));
    waitClick();
    consoleEraseRow(13);
    return;
  }
  // A failed build leaves nothing allocated, so this path skips stepTablesRelease.
  if (!stepTablesFrom(editorState.playStartStep, true)) {
    consoleMoveTo(13, 27);
    consolePrint("%s", programText(TextMemoryShort));
    consoleReadChar();
    consoleEraseRow(13);
    return;
  }
  consoleMoveTo(1, 31);
  if (resources.songName[0] != '\0') {
    consolePrint("【   %8s   】", resources.songName);
  } else {
    consolePrint("【  ＴＡＶＲＩ  】");
  }
  playOnDevice(limits);
  stepTablesRelease();
}
