#include "playback/playcommand.hpp"

#include "base/resources.hpp"
#include "input/console.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "score/song.hpp"

void playSong(const CompileLimits& limits) {
  const int length = songLength();
  if (length == 0) {
    consoleMoveTo(13, 31);
    consolePrint("音符ﾃﾞｰﾀがありません");
    waitClick();
    consoleEraseRow(13);
    return;
  }
  if (!stepTablesFrom(editorState.playStartStep, true)) {
    consoleMoveTo(13, 27);
    consolePrint("ﾒﾓﾘ不足 [ﾘﾀｰﾝ] ");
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
