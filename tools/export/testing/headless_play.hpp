// The editor headless, as `tavri --headless --script=...` runs it, for the
// export tests, in two ways:
//
//   runEditorHeadless  its own start-up, the song loaded and drawn as the
//                      load command leaves it, then either the Play
//                      command at once, its start prompt clicked at 500 ms
//                      (the moments of an export's Play), or a screenshot
//                      of a page turned to by the page bar
//   runEditorByClicks  the whole editor, driven by clicks only: the load
//                      command through the file selector (the song must be
//                      the only one in its folder), the page bar, a right
//                      click on the start step and on the Play button, or
//                      the Play button, and the start click

#pragma once

#include <string>

#include "host/common/options.hpp"

namespace exporttest {

struct HeadlessRun {
  std::string song;           // host path of the .SDT file
  host::HostOptions options;  // logs, WAV, devices
  int fromStep = 0;           // Play: the step chosen by a right click
  int64_t runOnMs = 0;        // Play: the run's script waits this long after the click
  int page = 0;               // screenshot: 1..40; 0 = Play instead
  std::string letters;        // by clicks: option letters of the editor ("c", "n", ...)
  std::string screenshot;     // screenshot: the PNG written (pointer hidden)
  int cursorColumn = 0;       // by clicks, screenshot: the column the pointer rests on, 0..23
};

// The runner's exit status.
int runEditorHeadless(const HeadlessRun& run);
int runEditorByClicks(const HeadlessRun& run);

}  // namespace exporttest
