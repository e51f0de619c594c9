/*
 * Feeds arbitrary text to the headless script parser and checks the outcome without running a
 * step: a refusal must name its line, and each accepted step must keep to the limits below.
 */
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"
#include "host/headless/script.hpp"

namespace fuzzing {

void scriptTarget(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<host::ScriptStep> steps;
  std::string error;
  if (!host::parseScript(text, steps, error)) {
    check(error.rfind("line ", 0) == 0, "a bad script is told with its line");
    return;
  }
  int lastLine = 0;
  for (const host::ScriptStep& s : steps) {
    // Equal numbers pass, so one line may give several steps: 1, 1, 3 is in order, 3, 2 is not.
    check(s.line >= lastLine && s.line >= 1, "steps keep the order of their lines");
    lastLine = s.line;
    check(s.x >= 0 && s.x < 640 && s.y >= 0 && s.y < 400, "positions lie on the screen");
    check(s.milliseconds >= 0 && s.milliseconds <= 24LL * 3600 * 1000, "waits are at most a day");
    check(s.kind != host::ScriptStep::Keys || !s.bytes.empty(), "keys steps queue something");
    check((s.kind != host::ScriptStep::Screenshot && s.kind != host::ScriptStep::Text) ||
              !s.file.empty(),
          "files are named");
  }
}

}  // namespace fuzzing
