#include "tools/export/editor_session.hpp"

#include <cstring>

#include "app/filecommands.hpp"
#include "app/headercontrols.hpp"
#include "app/main.hpp"
#include "app/mainloop.hpp"
#include "app/songfile.hpp"
#include "app/startup.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "drivers/ym2203.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/scheduler.hpp"
#include "score/song.hpp"

namespace {

// songName from the file name: the name up to its first '.', as the load
// command takes it.
void takeSongName(const char* fileName) {
  const char* dot = std::strchr(fileName, '.');
  size_t length = dot ? size_t(dot - fileName) : std::strlen(fileName);
  if (length >= size_t(songNameBytes)) length = songNameBytes - 1;
  std::memcpy(resources.songName, fileName, length);
  resources.songName[length] = '\0';
}

}  // namespace

int sessionOpen(const char* dosName, int16_t scheme, int16_t& read) {
  resetRunState();
  programOptions.displayScheme = scheme;
  if (const int16_t stopped = startup()) return stopped;
  // The main loop hides the pointer while a command draws.
  mouseHide();
  read = songFileRead(dosName, score.code, score.place, songHeader);
  if (read != SongFileMissing) {
    takeSongName(dosName);
    drawLoadedSong();
  }
  mouseShow();
  return 0;
}

int16_t pageBarY(int16_t page) {
  const int span = pageBarBottom + 1 - pageBarTop;
  return int16_t(pageBarTop + (page * span + pageCount - 1) / pageCount);
}

void sessionTurnToPage(int16_t page) {
  const int16_t y = pageBarY(page);
  pageBar(1, y, loopState.cursorColumn, loopState.cursorPageStep);
  // The pointer still on the bar: the next pass shows the page's number.
  pageBar(0, y, loopState.cursorColumn, loopState.cursorPageStep);
}

void sessionChooseStartStep(int step) {
  const int16_t page = int16_t(step / stepsPerPage);
  if (page != editorState.page) sessionTurnToPage(page);
  editorState.playStartStep = int16_t(step);
}

void sessionClose() { shutdown(); }
