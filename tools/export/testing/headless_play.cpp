#include "tools/export/testing/headless_play.hpp"

#include <fstream>

#include "app/session.hpp"
#include "host/headless/runner.hpp"
#include "tools/export/song_session.hpp"

namespace exporttest {

namespace {

void writeScript(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

int runEditorHeadless(const HeadlessRun& run) {
  songtools::SongPath where;
  std::string error;
  if (!songtools::splitSongPath(run.song, where, error)) return -1;
  host::HostOptions options = run.options;
  options.script = run.song + ".script";
  if (run.page == 0) {
    writeScript(options.script, "wait 500\ndown left\nwait 50\nup left\nwait " +
                                    std::to_string(run.runOnMs) + "\n");
  } else {
    writeScript(options.script, "wait 200\nscreenshot " + run.screenshot + " nopointer\n");
  }
  const host::Program program = [&](pc98::MachineInterface& m, int, char**) {
    attachMachine(&m);
    int16_t read = 0;
    const int status = sessionOpen(where.dosName.c_str(), 0, read);
    if (status == 0) {
      if (run.page == 0) {
        if (run.fromStep > 0) sessionChooseStartStep(run.fromStep);
        sessionPlay(compileEditorLimits);
      } else if (run.page > 1) {
        sessionTurnToPage(int16_t(run.page - 1));
      }
      sessionMainLoop();  // the editor runs on until the runner's ESC after the script
      sessionClose();
    }
    attachMachine(nullptr);
    return status;
  };
  return host::runHeadless(options, program, host::MachinePlacement{where.folder});
}

namespace {

// A click at the middle of step `step`'s column on the page in view, at
// pitch position 14 (C4 in the upper staff row).
std::string clickOnStep(int step, const char* button) {
  int16_t x = 0, y = 0;
  sessionStaffPoint(step % stepsPerPage, 14, x, y);
  return "click " + std::to_string(x) + " " + std::to_string(y) + " " + button + "\n";
}

// A point in the middle of a column of the upper staff row, at y = 100.
std::string columnPoint(int column) {
  int16_t x = 0, y = 0;
  sessionStaffPoint(column, 14, x, y);
  return std::to_string(x) + " 100";
}

std::string turnToPage(int page) {
  return "click 630 " + std::to_string(sessionPageBarY(int16_t(page))) + "\nwait 100\n";
}

}  // namespace

int runEditorByClicks(const HeadlessRun& run) {
  songtools::SongPath where;
  std::string error;
  if (!songtools::splitSongPath(run.song, where, error)) return -1;
  host::HostOptions options = run.options;
  options.headless = true;
  options.script = where.folder + "/clicks.script";
  options.programArguments = {"tavri"};
  if (!run.letters.empty()) options.programArguments.push_back(run.letters);
  std::string script =
      "wait 100\n"
      "click 490 8\n"  // load
      "wait 100\n"
      "click 140 184\n"  // the first song of the list
      "wait 100\n"
      "click 300 300\n"  // confirmed
      "wait 100\n"
      "move " +
      columnPoint(run.cursorColumn) +
      "\n"  // the column cursor to that column of the upper row
      "wait 100\n";
  if (run.page > 0) {
    if (run.page > 1) script += turnToPage(run.page - 1);
    script += "screenshot " + run.screenshot + " nopointer\n";
  } else {
    if (run.fromStep > 0) {
      if (run.fromStep >= stepsPerPage) script += turnToPage(run.fromStep / stepsPerPage);
      script += clickOnStep(run.fromStep, "right") + "wait 500\nclick 440 8 right\n";
    } else {
      script += "click 440 8\n";  // play
    }
    script += "wait 300\nclick 300 300\nwait " + std::to_string(run.runOnMs) + "\n";
  }
  writeScript(options.script, script);
  const host::Program editor = [](pc98::MachineInterface& m, int argc, char** argv) {
    attachMachine(&m);
    const int status = tavriMain(argc, argv);
    attachMachine(nullptr);
    return status;
  };
  return host::runHeadless(options, editor, host::MachinePlacement{where.folder});
}

}  // namespace exporttest
