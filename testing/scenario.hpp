// Scenarios: headless scripts of clicks that the editor runs under the
// headless runner, with checks of what the editor then holds written into
// the script as comments, so that the same file also runs as it stands
// with `tavri --headless --script=FILE`.
//
// A check runs at the moment of the script where it stands (after the
// waits before it), before the next step's input reaches the program:
//
//   #expect step S [CODE/PLACE ...]    step S holds exactly these slots in
//                                      order, the rest empty ("step 4" alone:
//                                      empty)
//   #expect NAME VALUE                 an editor value: tempo channel voice
//                                      page pageChanged keySignature
//                                      stemDirection triplet accidental
//                                      octaveShift editMode playStartStep
//                                      currentSymbol paletteMode
//                                      lastPaletteCell cursorColumn
//                                      cursorPageStep songLength
//   #expect text ROW COLUMN "TEXT"     the text layer from (ROW, COLUMN)
//   #mark NAME                         remember the screen, the text and the
//                                      model now
//   #expect same NAME [X1 Y1 X2 Y2]    all of it as at the mark, or only
//                                      these pixels of page 0
//   #expect inverted NAME X1 Y1 X2 Y2  these pixels inverted since the mark
//   #expect changed NAME X1 Y1 X2 Y2   some pixel of these changed since it
//   #expect glyph X Y SX1 SY1 SX2 SY2 [inverted]
//                                      page 0 at (X, Y) shows that rectangle
//                                      of the glyph sheet (page 1)
//   #expect pointer arrow|edit|shown|hidden
//   #watch NAME                        note every change of an editor value
//                                      from now on, with its moment
//   #expect watched NAME F0 F1 ...     these changes and no more since the
//                                      watch began, change n Fn display
//                                      frames after its start (within about
//                                      a frame: frames are counted on the
//                                      retrace edges)
//   #expect ended                      the editor has ended by now
//
// Any other comment is a comment.
#pragma once

#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "machine/time.hpp"

namespace apptest {

struct ScenarioDirective {
  int line = 0;                    // in the script, from 1
  pc98::Time at = 0;               // the script's moment there
  std::vector<std::string> words;  // "mark"/"watch"/"expect", then its arguments
};

class Scenario {
 public:
  // Reads the script and its directives; false with a message for a bad
  // script or a directive it does not know.
  bool load(const std::string& path, std::string& error);
  // Runs the editor under the headless runner with options (their script
  // is this one) and checks the directives as their moments come. Returns
  // the editor's exit status.
  int run(host::HostOptions options);
  // What did not hold, each with its line.
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  friend class ScenarioHost;
  std::string path_;
  std::vector<ScenarioDirective> directives_;
  std::vector<std::string> failures_;
};

// Loads the scenario at `path` and runs it with `options`: the checks that
// did not hold and the exit status when it was not 0, or the load's
// message; empty when the run went as written.
std::vector<std::string> runScenario(const std::string& path, const host::HostOptions& options);

}  // namespace apptest
