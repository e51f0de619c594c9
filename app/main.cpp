#include "app/main.hpp"

#include "app/filecommands.hpp"
#include "app/history.hpp"
#include "app/mainloop.hpp"
#include "app/midientry.hpp"
#include "app/songcopy.hpp"
#include "app/startup.hpp"
#include "base/options.hpp"
#include "base/playsettings.hpp"
#include "base/resources.hpp"
#include "display/raster.hpp"
#include "drivers/ym2203.hpp"
#include "input/midiinput.hpp"
#include "input/mouse.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/fmplayback.hpp"
#include "playback/playing.hpp"
#include "playback/scheduler.hpp"
#include "playback/thru.hpp"
#include "score/composition.hpp"
#include "score/song.hpp"

// A loaded program starts with its records in their initial state; a host
// may run the program more than once in one process, so each run puts
// them there first. Each module keeps its state in one record beside its
// reset; a module that gains state adds its reset here.
void resetRunState() {
  programOptionsReset();
  resourcesReset();
  playSettingsReset();
  mouseServicesReset();
  songReset();
  compositionReset();
  rasterReset();
  playBuffersReset();
  deviceStateReset();
  fmPlaybackReset();
  playingReset();
  schedulerReset();
  fmDriverReset();
  mainLoopReset();
  midiInputReset();
  midiEntryReset();
  thruReset();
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

int tavriMain(int argc, char** argv, const char* startSong, const RunChoices& choices) {
  resetRunState();
  readOptionLetters(argc, argv);
  programOptions.followPlay = choices.followPlay;
  programOptions.language = int16_t(choices.language);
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
