/*
 * Reads `#mark`, `#watch` and `#expect` comments out of a headless script, gives each the script's
 * moment where it stands, and checks them while the editor runs. `Scenario::load` parses and times
 * the directives; `Scenario::run` starts the editor with a `ScenarioHost` placed between the
 * machine and the runner's own host. At each poll that host samples the watched values, runs the
 * directives that have come due, and only then passes the poll on. Broken checks gather in the
 * scenario's `failures_`, where `runScenario` picks them up after the run.
 */
#include "testing/scenario.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "app/main.hpp"
#include "app/mainloop.hpp"
#include "base/hardware.hpp"
#include "host/headless/runner.hpp"
#include "host/headless/script.hpp"
#include "input/mouse.hpp"
#include "machine/crtc/crtc.hpp"
#include "machine/machine.hpp"
#include "score/song.hpp"

namespace apptest {

namespace {

using Words = std::vector<std::string>;

// The editor values a scenario can name.
const std::map<std::string, std::function<int()>>& editorValues() {
  // The table is built once, but each entry is a function, so a lookup reads the editor's value at
  // that moment. `songLength` gives -1 while there is no Score, since the length is only asked for
  // once `score.code` is set.
  static const std::map<std::string, std::function<int()>> values = {
      {"tempo", [] { return songHeader.tempo; }},
      {"channel", [] { return songHeader.channel; }},
      {"voice", [] { return songHeader.voice; }},
      {"page", [] { return editorState.page; }},
      {"pageChanged", [] { return editorState.pageChanged; }},
      {"keySignature", [] { return editorState.keySignature; }},
      {"stemDirection", [] { return editorState.stemDirection; }},
      {"triplet", [] { return editorState.triplet; }},
      {"accidental", [] { return editorState.accidental; }},
      {"octaveShift", [] { return editorState.octaveShift; }},
      {"editMode", [] { return editorState.editMode; }},
      {"playStartStep", [] { return editorState.playStartStep; }},
      {"currentSymbol", [] { return loopState.currentSymbol; }},
      {"paletteMode", [] { return loopState.paletteMode; }},
      {"lastPaletteCell", [] { return loopState.lastPaletteCell; }},
      {"cursorColumn", [] { return loopState.cursorColumn; }},
      {"cursorPageStep", [] { return loopState.cursorPageStep; }},
      {"songLength", [] { return score.code ? songLength() : -1; }},
  };
  return values;
}

// Digits with an optional leading minus: "-5" passes, while "-" alone and the empty word do not.
// `toInt` relies on this check, because `std::stoi` throws on a word with no digits.
bool isNumber(const std::string& w) {
  size_t i = w.size() > 1 && w[0] == '-' ? 1 : 0;
  return i < w.size() && w.find_first_not_of("0123456789", i) == std::string::npos;
}

// Words of a directive; a word in double quotes may hold blanks.
Words splitWords(const std::string& text) {
  Words words;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
    } else if (text[i] == '"') {
      // Without a closing quote the word runs to the end of the text. An empty pair of quotes
      // still gives a word, an empty one, so the count of arguments stays as written.
      const size_t end = text.find('"', i + 1);
      words.push_back(text.substr(i + 1, end == std::string::npos ? end : end - i - 1));
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      const size_t end = text.find_first_of(" \t", i);
      words.push_back(text.substr(i, end == std::string::npos ? end : end - i));
      i = end == std::string::npos ? text.size() : end;
    }
  }
  return words;
}

// Numbers expected after the first `skip` words of a directive.
bool numbersFrom(const Words& w, size_t from, size_t count) {
  if (w.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i) {
    if (!isNumber(w[i])) return false;
  }
  return true;
}

// Whether a directive is one this checker knows, with its arguments.
bool wellFormed(const Words& w) {
  if (w.empty()) return false;
  if (w[0] == "mark") return w.size() == 2;
  if (w[0] == "watch") return w.size() == 2 && editorValues().count(w[1]);
  if (w[0] != "expect" || w.size() < 2) return false;
  const std::string& what = w[1];
  if (what == "step") return numbersFrom(w, 2, 1);
  if (what == "text") return w.size() == 5 && numbersFrom(w, 2, 2);
  // Either the mark's name alone, for a comparison of everything, or the name and four numbers,
  // for a rectangle: 3 or 7 words in all.
  if (what == "same") return w.size() == 3 || (w.size() == 7 && numbersFrom(w, 3, 4));
  if (what == "inverted" || what == "changed") return w.size() == 7 && numbersFrom(w, 3, 4);
  if (what == "glyph") {
    return (w.size() == 8 || (w.size() == 9 && w[8] == "inverted")) && numbersFrom(w, 2, 6);
  }
  if (what == "pointer") {
    return w.size() == 3 &&
           (w[2] == "arrow" || w[2] == "edit" || w[2] == "shown" || w[2] == "hidden");
  }
  if (what == "ended") return w.size() == 2;
  if (what == "watched")
    return w.size() >= 4 && editorValues().count(w[2]) && numbersFrom(w, 3, w.size() - 3);
  // Any other word must name an editor value and be followed by one number; a new kind of check
  // therefore needs its own line above this one.
  return w.size() == 3 && editorValues().count(what) && isNumber(w[2]);
}

// What a mark remembers.
struct Snapshot {
  std::vector<uint8_t> pixels;  // page 0, colour indices, 640 x 400
  std::string text;             // the text layer's cells
  std::vector<uint16_t> codes;
  std::vector<uint8_t> places;
  std::map<std::string, int> values;
};

// `last` is the value at the latest poll, against which the next one is compared; `began` is the
// zero from which `changes` counts.
struct Watch {
  int last = 0;
  pc98::Time began = 0;
  std::vector<pc98::Time> changes;  // moments, from the watch's start
};

int toInt(const std::string& w) { return std::stoi(w); }

}  // namespace

// Stands in front of the runner's host: the checks due run at each poll
// before the runner hands in the next input.
class ScenarioHost : public pc98::MachineHost {
 public:
  ScenarioHost(Scenario& scenario, pc98::MachineHost* runner) : s_(scenario), runner_(runner) {}

  // The order matters. Watches are sampled first, so that `#expect watched` also sees a change
  // found in this same poll; the runner comes last, so that its next input cannot alter what a
  // check due now is looking at.
  void poll(pc98::Machine& m, pc98::Time now) override {
    for (auto& [name, w] : watches_) {
      const int v = editorValues().at(name)();
      if (v != w.last) {
        // The moment noted is that of the poll that noticed the change. A value that changes and
        // returns between two polls leaves no entry.
        w.changes.push_back(now - w.began);
        w.last = v;
      }
    }
    // Directives stand in order of time, so one index is enough and the loop stops at the first
    // that lies ahead. Several due at the same moment run in the order of the script.
    while (next_ < s_.directives_.size() && s_.directives_[next_].at <= now) {
      run(m, s_.directives_[next_++], now);
    }
    runner_->poll(m, now);
  }
  // The earlier of the next directive and the runner's own deadline, so that a check's moment is
  // announced even when the runner has nothing to do then. With no directive left, INT64_MAX lets
  // the runner's deadline win.
  pc98::Time nextDeadline() const override {
    const pc98::Time mine = next_ < s_.directives_.size() ? s_.directives_[next_].at : INT64_MAX;
    return std::min(mine, runner_->nextDeadline());
  }
  void idle(pc98::Time duration) override { runner_->idle(duration); }
  void terminalText(std::string_view utf8) override { runner_->terminalText(utf8); }

  // Checks the program ended before it came to.
  void reportLeftOver() {
    for (; next_ < s_.directives_.size(); ++next_) {
      const ScenarioDirective& d = s_.directives_[next_];
      // `#expect ended` holds precisely by being left over: had its moment come in a poll, the
      // editor would still have been running.
      if (d.words.size() == 2 && d.words[1] == "ended") continue;
      fail(d, "not reached: the editor had ended");
    }
  }

 private:
  void fail(const ScenarioDirective& d, const std::string& what) {
    s_.failures_.push_back(s_.path_ + ":" + std::to_string(d.line) + ": " + what);
  }

  // Costs a read of all 256000 pixels, so it is taken only for a mark and for a comparison of the
  // whole state. Without a Score, `codes` and `places` stay empty, which differs from a Score full
  // of empty slots.
  Snapshot snapshot(const pc98::Machine& m) const {
    Snapshot s;
    s.pixels.resize(640 * 400);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x)
        s.pixels[size_t(y * 640 + x)] = uint8_t(m.graphics().pixelIndex(0, x, y));
    }
    s.text = m.textRows();
    if (score.code) {
      // Copies the table as one run of slots, step after step, which needs its rows to lie one
      // behind the other in memory.
      s.codes.assign(&score.code[0][0], &score.code[0][0] + scoreCapacity * slotsPerStep);
      s.places.assign(&score.place[0][0], &score.place[0][0] + scoreCapacity * slotsPerStep);
    }
    for (const auto& [name, value] : editorValues()) s.values[name] = value();
    return s;
  }

  // The pixels of a rectangle compared with the mark's by a rule; the
  // first pixel that breaks it, or none.
  std::string comparePixels(const pc98::Machine& m, const Words& w,
                            const std::function<bool(int now, int then)>& holds) {
    // `wellFormed` cannot know which marks will exist, so the name is looked up when the check
    // runs.
    const auto mark = marks_.find(w[2]);
    if (mark == marks_.end()) return "no mark " + w[2];
    const int x1 = toInt(w[3]), y1 = toInt(w[4]), x2 = toInt(w[5]), y2 = toInt(w[6]);
    // Both corners belong to the rectangle: X1 = X2 and Y1 = Y2 compare a single pixel.
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        const int now = m.graphics().pixelIndex(0, x, y);
        const int then = mark->second.pixels[size_t(y * 640 + x)];
        if (!holds(now, then)) {
          return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                 std::to_string(now) + ", was " + std::to_string(then);
        }
      }
    }
    return "";
  }

  std::string checkSame(const pc98::Machine& m, const Words& w) {
    // With four numbers only the pixels count; text, Score and editor values are left out of the
    // comparison.
    if (w.size() == 7) return comparePixels(m, w, [](int now, int then) { return now == then; });
    const auto mark = marks_.find(w[2]);
    if (mark == marks_.end()) return "no mark " + w[2];
    const Snapshot now = snapshot(m);
    const Snapshot& then = mark->second;
    // Goes from pixels to text, Score and values and reports only the first difference. The index
    // turns back into a place by the row length of 640: 1285 is pixel (5,2).
    for (size_t i = 0; i < now.pixels.size(); ++i) {
      if (now.pixels[i] != then.pixels[i]) {
        return "pixel (" + std::to_string(i % 640) + "," + std::to_string(i / 640) + ") changed";
      }
    }
    if (now.text != then.text) return "the text changed:\n" + now.text;
    if (now.codes != then.codes || now.places != then.places) return "the Score changed";
    for (const auto& [name, value] : now.values) {
      if (value != then.values.at(name)) {
        return name + " is " + std::to_string(value) + ", was " +
               std::to_string(then.values.at(name));
      }
    }
    return "";
  }

  // Builds the slots as text in the directive's own form and compares the two strings, so
  // CODE/PLACE must be written in plain decimal with the slots in their order.
  std::string checkStep(const Words& w) {
    if (!score.code) return "no Score";
    const int s = toInt(w[2]);
    std::string want, got;
    for (size_t i = 3; i < w.size(); ++i) want += (want.empty() ? "" : " ") + w[i];
    for (int i = 0; i < slotsPerStep; ++i) {
      // Slots beyond those written are passed over when empty, but a slot that was written is
      // printed even when its code is 0. For `#expect step 4 3/14`, slot 0 is always printed and a
      // filled slot 1 adds a second pair that breaks the match; for `#expect step 4` alone, any
      // filled slot does.
      if (i >= int(w.size()) - 3 && score.code[s][i] == 0) continue;
      if (!got.empty()) got += " ";
      got += std::to_string(score.code[s][i]) + "/" + std::to_string(score.place[s][i]);
    }
    if (got == want) return "";
    return "step " + w[2] + " holds [" + got + "]";
  }

  std::string checkText(const pc98::Machine& m, const Words& w) {
    const int row = toInt(w[2]), column = toInt(w[3]);
    size_t characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so a character of three bytes counts once.
    for (unsigned char c : w[4]) characters += (c & 0xC0) != 0x80;
    std::string got;
    const pc98::TextLayer& text = m.textLayer();
    // Rows and columns are written from 1 and the cells are indexed from 0. Text that would run
    // past the last column comes out shorter than wanted and so fails.
    for (int c = column - 1; c < pc98::TextLayer::columns && characters; ++c) {
      const pc98::TextCell& cell = text.cells[row - 1][c];
      // The right half of a wide character carries no character of its own; counting it would end
      // the comparison too early.
      if (cell.part == pc98::TextCellRight) continue;
      const char32_t ch = pc98::textCharacter(cell.code);
      pc98::appendUtf8(got, ch ? ch : U'?');
      --characters;
    }
    return got == w[4] ? "" : "the text there is \"" + got + "\"";
  }

  std::string checkGlyph(const pc98::Machine& m, const Words& w) {
    const int x = toInt(w[2]), y = toInt(w[3]);
    const int sx1 = toInt(w[4]), sy1 = toInt(w[5]), sx2 = toInt(w[6]), sy2 = toInt(w[7]);
    // Inverting flips the three colour planes, so sheet colour 7 is expected as 0 and 2 as 5. The
    // fourth plane is masked off on both sides.
    const int flip = w.size() == 9 ? 7 : 0;
    for (int dy = 0; dy <= sy2 - sy1; ++dy) {
      for (int dx = 0; dx <= sx2 - sx1; ++dx) {
        const int shown = m.graphics().pixelIndex(0, x + dx, y + dy) & 7;
        // The sheet is read from page 1 at the moment of the check, not from a copy, so the page
        // must still hold it then.
        const int sheet = m.graphics().pixelIndex(1, sx1 + dx, sy1 + dy) & 7;
        if (shown != (sheet ^ flip)) {
          return "pixel (" + std::to_string(x + dx) + "," + std::to_string(y + dy) + ") is " +
                 std::to_string(shown) + ", the sheet has " + std::to_string(sheet);
        }
      }
    }
    return "";
  }

  static bool shapeIs(const pc98::PointerShape& shape, const uint8_t* table, int hotX, int hotY) {
    for (int r = 0; r < 16; ++r) {
      // The table holds each row as two bytes, the left one first: 0x80, 0x01 make the row 0x8001.
      if (shape.rows[r] != (table[2 * r] << 8 | table[2 * r + 1])) return false;
    }
    return shape.hotX == hotX && shape.hotY == hotY;
  }

  std::string checkPointer(const pc98::Machine& m, const std::string& what) {
    const pc98::MouseDriver& mouse = m.mouse();
    bool holds = false;
    if (what == "arrow") holds = shapeIs(mouse.shape, arrowPointerShape, 1, 1);
    if (what == "edit") holds = shapeIs(mouse.shape, editToolPointerShape, 1, 0);
    if (what == "shown") holds = mouse.pointerShown();
    if (what == "hidden") holds = !mouse.pointerShown();
    return holds ? "" : "the pointer is not " + what;
  }

  // Change n within the frame before its count of frames after the start.
  std::string checkWatched(const Words& w) {
    const auto watch = watches_.find(w[2]);
    if (watch == watches_.end()) return "no watch on " + w[2];
    const std::vector<pc98::Time>& changes = watch->second.changes;
    std::ostringstream seen;
    for (pc98::Time t : changes) seen << " " << double(t) / pc98::Crtc::framePeriod;
    // The count is settled before any moment is compared, so a surplus change fails even if the
    // expected ones are all on time, and `changes[n]` below stays in range.
    if (changes.size() != w.size() - 3) {
      return std::to_string(changes.size()) + " changes, at frames" + seen.str();
    }
    for (size_t n = 0; n + 3 < w.size(); ++n) {
      const pc98::Time frames = toInt(w[n + 3]);
      // For frame 10 the change may come from 9 frame periods after the start up to 10 periods
      // plus the retrace and 2 ms.
      const pc98::Time earliest = (frames - 1) * pc98::Crtc::framePeriod;
      // A wait that begins inside a retrace first sees it end.
      const pc98::Time latest =
          frames * pc98::Crtc::framePeriod + pc98::Crtc::retraceLength + pc98::milliseconds(2);
      if (changes[n] < earliest || changes[n] > latest) {
        return "change " + std::to_string(n) + " not at frame " + w[n + 3] + "; changes at frames" +
               seen.str();
      }
    }
    return "";
  }

  void run(pc98::Machine& m, const ScenarioDirective& d, pc98::Time now) {
    const Words& w = d.words;
    if (w[0] == "mark") {
      // A mark or watch under a name already used replaces the earlier one; for a watch that means
      // an empty list and a new start.
      marks_[w[1]] = snapshot(m);
      return;
    }
    if (w[0] == "watch") {
      watches_[w[1]] = Watch{editorValues().at(w[1])(), now, {}};
      return;
    }
    const std::string& what = w[1];
    std::string broken;
    if (what == "step") {
      broken = checkStep(w);
    } else if (what == "text") {
      broken = checkText(m, w);
    } else if (what == "same") {
      broken = checkSame(m, w);
    } else if (what == "inverted") {
      // Colours are compared without the fourth plane: a pixel that was 2 must now be 5.
      broken = comparePixels(m, w, [](int a, int b) { return (a & 7) == ((b & 7) ^ 7); });
    } else if (what == "changed") {
      // Asks the opposite question with the same routine: it looks for a pixel that breaks
      // equality, and finding none is the failure.
      broken =
          comparePixels(m, w, [](int a, int b) { return a == b; }).empty() ? "nothing changed" : "";
    } else if (what == "glyph") {
      broken = checkGlyph(m, w);
    } else if (what == "pointer") {
      broken = checkPointer(m, w[2]);
    } else if (what == "watched") {
      broken = checkWatched(w);
    } else if (what == "ended") {
      // This runs only from a poll, while the editor is still at work, so reaching it is already
      // the failure; the passing case is in `reportLeftOver`.
      broken = "the editor still runs";
    } else {
      const int v = editorValues().at(what)();
      if (v != toInt(w[2])) broken = what + " is " + std::to_string(v);
    }
    if (!broken.empty()) {
      std::string directive;
      // Each word brings a blank in front, and `substr(1)` drops the first, so the message shows
      // the directive as `#expect ...`, with the quotes of a quoted text gone.
      for (const std::string& word : w) directive += " " + word;
      fail(d, "#" + directive.substr(1) + ": " + broken);
    }
  }

  Scenario& s_;
  pc98::MachineHost* runner_;
  // The first directive not yet run; `poll`, `nextDeadline` and `reportLeftOver` all go by it.
  size_t next_ = 0;
  std::map<std::string, Snapshot> marks_;
  std::map<std::string, Watch> watches_;
};

bool Scenario::load(const std::string& path, std::string& error) {
  path_ = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  std::vector<host::ScriptStep> steps;
  // The runner's own parser supplies the steps, so the waits counted here are the ones it reads
  // from the same text.
  if (!host::parseScript(text, steps, error)) {
    error = path + ": " + error;
    return false;
  }
  // The script's moment at each line: the waits of the lines before it.
  std::istringstream lines(text);
  std::string line;
  size_t step = 0;
  pc98::Time at = 0;
  for (int number = 1; std::getline(lines, line); ++number) {
    for (; step < steps.size() && steps[step].line < number; ++step) {
      if (steps[step].kind == host::ScriptStep::Wait)
        at += pc98::milliseconds(steps[step].milliseconds);
    }
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '#') continue;
    Words words = splitWords(line.substr(start + 1));
    // Comments that open with another word are passed over; once the first word is one of these
    // three, a mistake in the rest is an error, so a misspelt check cannot go unnoticed.
    if (words.empty() || (words[0] != "mark" && words[0] != "watch" && words[0] != "expect"))
      continue;
    if (!wellFormed(words)) {
      error = path + ":" + std::to_string(number) + ": a check this scenario cannot make: " + line;
      return false;
    }
    directives_.push_back({number, at, std::move(words)});
  }
  return true;
}

std::vector<std::string> runScenario(const std::string& path, const host::HostOptions& options) {
  Scenario scenario;
  std::string error;
  // A scenario that does not load is not run, and its message is the only entry.
  if (!scenario.load(path, error)) return {error};
  const int status = scenario.run(options);
  std::vector<std::string> failures = scenario.failures();
  if (status != 0) failures.push_back("exit status " + std::to_string(status));
  return failures;
}

// Takes the options by value because it overrides some of them: the run is headless and plays this
// scenario's file whatever the caller set.
int Scenario::run(host::HostOptions options) {
  options.headless = true;
  options.script = path_;
  if (options.programArguments.empty()) options.programArguments = {"tavri"};
  failures_.clear();
  const RunChoices choices{.followPlay = options.followsPlay(), .language = options.language};
  return host::runHeadless(options,
                           [this, choices](pc98::MachineInterface& mi, int argc, char** argv) {
                             // The checks need the full machine, with its graphics, text layer and
                             // mouse; a cast to a reference throws if the runner hands in another
                             // kind.
                             pc98::Machine& m = dynamic_cast<pc98::Machine&>(mi);
                             // Declared before `restore`, so it is destroyed after it: the machine
                             // has its old host back before `checks` goes away.
                             ScenarioHost checks(*this, m.host());
                             // The runner's host comes back also when the run is ended from a poll.
                             struct Restore {
                               pc98::Machine& m;
                               pc98::MachineHost* runner;
                               ~Restore() {
                                 m.setHost(runner);
                                 attachMachine(nullptr);
                               }
                             } restore{m, m.host()};
                             m.setHost(&checks);
                             attachMachine(&m);
                             const int status = tavriMain(argc, argv, nullptr, choices);
                             // Only once the editor has returned is it certain which directives
                             // were never reached.
                             checks.reportLeftOver();
                             return status;
                           });
}

}  // namespace apptest
