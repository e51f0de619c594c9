#include "app/main.hpp"

#include "app/filecommands.hpp"
#include "app/history.hpp"
#include "app/mainloop.hpp"
#include "app/songcopy.hpp"
#include "app/startup.hpp"
#include "base/options.hpp"
#include "base/resources.hpp"
#include "drivers/ym2203.hpp"
#include "input/mouse.hpp"
#include "playback/device.hpp"
#include "score/song.hpp"

// A loaded program starts with its records in their initial state; a host
// may run the program more than once in one process, so each run puts
// them there first.
void resetRunState() {
  programOptionsReset();
  resourcesReset();
  songReset();
  mouseServicesReset();
  cursorColumn = 0;
  cursorPageStep = 0;
  paletteMode = 0;
  currentSymbol = initialSymbol;
  lastPaletteCell = initialSymbol;
  outputDevice = DeviceFm;
  deviceChosen = false;
  loadedFmVoice = 255;
  for (int c = 0; c < 3; ++c) fmLastHigh[c] = fmLastLow[c] = 0;
  historyForget();
  songCopyReset();
}

namespace {

// The history's block from the start of the main loop to shutdown. A run
// that a host ends from inside a poll leaves its heap to the machine: the
// history then only lets go of the block.
struct HistoryLifetime {
  HistoryLifetime() { historyCreate(); }  // without it, nothing can be undone
  ~HistoryLifetime() { historyForget(); }
  HistoryLifetime(const HistoryLifetime&) = delete;
  HistoryLifetime& operator=(const HistoryLifetime&) = delete;
};

}  // namespace

int tavriMain(int argc, char** argv, const char* startSong) {
  resetRunState();
  readOptionLetters(argc, argv);
  const int16_t stopped = startup();
  if (stopped) return stopped;
  {
    HistoryLifetime history;
    if (startSong) loadSongAtStart(startSong);
    mainLoop();
    historyRelease();
  }
  shutdown();
  return exitNormal;
}
