// The editor headless, as `tavri --headless --script=...` runs it, for the
// export tests: its own start-up, the song loaded and drawn as the load
// command leaves it, then either a Play (the Play command of the editor,
// within the editor's limits, its start prompt clicked by the script at
// 500 ms) or a screenshot of a page.
#pragma once

#include <string>

#include "host/common/options.hpp"

namespace exporttest {

struct HeadlessRun {
  std::string song;        // host path of the .SDT file
  host::HostOptions options;  // logs, WAV, devices
  int fromStep = 0;        // Play: the step chosen by a right click
  int64_t runOnMs = 0;     // Play: the run's script waits this long after the click
  int page = 0;            // screenshot: 1..40; 0 = Play instead
  std::string screenshot;  // screenshot: the PNG written (pointer hidden)
};

// The runner's exit status.
int runEditorHeadless(const HeadlessRun& run);

}  // namespace exporttest
