#include "tools/export/testing/headless_play.hpp"

#include <fstream>

#include "app/hardware.hpp"
#include "app/mainloop.hpp"
#include "host/headless/runner.hpp"
#include "playback/playcommand.hpp"
#include "tools/export/editor_session.hpp"
#include "tools/export/song_session.hpp"

namespace exporttest {

int runEditorHeadless(const HeadlessRun& run) {
  host::SongPath where;
  std::string error;
  if (!host::splitSongPath(run.song, where, error)) return -1;
  host::HostOptions options = run.options;
  options.script = run.song + ".script";
  {
    std::ofstream script(options.script);
    if (run.page == 0) {
      script << "wait 500\ndown left\nwait 50\nup left\nwait " << run.runOnMs << "\n";
    } else {
      script << "wait 200\nscreenshot " << run.screenshot << " nopointer\n";
    }
  }
  const host::Program program = [&](pc98::MachineInterface& m, int, char**) {
    attachMachine(&m);
    int status = sessionOpen(where.dosName.c_str(), 0);
    if (status == 0) {
      if (run.page == 0) {
        if (run.fromStep > 0) sessionChooseStartStep(run.fromStep);
        playSong();
      } else if (run.page > 1) {
        sessionTurnToPage(int16_t(run.page - 1));
      }
      mainLoop();  // the editor runs on until the runner's ESC after the script
      sessionClose();
    }
    attachMachine(nullptr);
    return status;
  };
  return host::runHeadless(options, program, host::MachinePlacement{where.folder});
}

}  // namespace exporttest
