/*
 * Turns chained input calls into a timed script and plays it against the emulated machine. Each
 * step is queued under the script's current moment, which waiting alone advances, so nothing
 * happens while the script is being written. Once the program under test runs, poll carries out
 * the steps that are due, and nextDeadline names the moment of the next one. The text readers look
 * at the screen as it stands when called.
 */
#include "app/testing/session.hpp"

#include <cstdio>
#include <sstream>

#include "base/hardware.hpp"
#include "input/mouse.hpp"

namespace apptest {

namespace {
pc98::MachineConfig configFor(const std::string& folder, pc98::MachineConfig c) {
  c.dos.folder = folder;
  return c;
}
}  // namespace

// The folder is declared before the machine, so its path exists when the configuration is built.
// The mouse reset needs the machine attached first.
Session::Session(pc98::MachineConfig boards)
    : machine(configFor(folder.path(), std::move(boards))) {
  machine.setHost(this);
  attachMachine(&machine);
  mouseReset();
}

Session::~Session() { machine.setHost(nullptr); }

Session& Session::move(int x, int y) {
  actions_.emplace(scriptTime_, [x, y](pc98::Machine& m) { m.moveMouse(x, y); });
  return *this;
}

Session& Session::down(pc98::MouseButton button) {
  actions_.emplace(scriptTime_, [button](pc98::Machine& m) { m.pressMouse(button, true); });
  return *this;
}

Session& Session::up(pc98::MouseButton button) {
  actions_.emplace(scriptTime_, [button](pc98::Machine& m) { m.pressMouse(button, false); });
  return *this;
}

Session& Session::click(int x, int y, pc98::MouseButton button) {
  return move(x, y).down(button).wait(50).up(button).wait(50);
}

Session& Session::wait(int ms) {
  scriptTime_ += pc98::milliseconds(ms);
  return *this;
}

Session& Session::type(const std::string& bytes) {
  actions_.emplace(scriptTime_, [bytes](pc98::Machine& m) { m.typeKeys(bytes); });
  return *this;
}

Session& Session::at(std::function<void(pc98::Machine&)> look) {
  actions_.emplace(scriptTime_, std::move(look));
  return *this;
}

std::string Session::textRow(int row) const {
  std::istringstream rows(machine.textRows());
  std::string line;
  for (int r = 1; r <= row && std::getline(rows, line); ++r) {
  }
  return line;
}

// A double-width character fills two cells and is added once, from its left one, so the result can
// hold fewer than count characters.
std::string Session::textAt(int row, int column, int count) const {
  const pc98::TextLayer& text = machine.textLayer();
  std::string out;
  for (int c = column - 1; c < column - 1 + count && c < pc98::TextLayer::columns; ++c) {
    const pc98::TextCell& cell = text.cells[row - 1][c];
    if (cell.part == pc98::TextCellRight) continue;
    const char32_t ch = pc98::textCharacter(cell.code);
    pc98::appendUtf8(out, ch ? ch : U'?');
  }
  return out;
}

// Counts places from 0: with left 31 and width 14, a first reversed cell in column 47 gives (46 -
// 30) / 14 = 1. Without one, -1.
int Session::highlightedPlace(int row, int left, int width) const {
  const pc98::TextLayer& text = machine.textLayer();
  for (int c = left - 1; c < pc98::TextLayer::columns; ++c) {
    if (text.cells[row - 1][c].attribute & pc98::textReverse) return (c - (left - 1)) / width;
  }
  return -1;
}

void Session::poll(pc98::Machine& m, pc98::Time now) {
  // Actions of one moment run in the order they were scripted (a multimap
  // keeps equal keys in insertion order).
  while (!actions_.empty() && actions_.begin()->first <= now) {
    // Taken off the queue before it runs, so an action that throws is not left to run again.
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action(m);
  }
  if (actions_.empty() && now > scriptTime_ + pc98::milliseconds(graceMs)) {
    // The program still waits for input the script does not give: show
    // where it stands.
    std::fprintf(stderr, "the script ran out; the screen's text:\n%s", m.textRows().c_str());
    throw pc98::RunEnded{3};
  }
}

pc98::Time Session::nextDeadline() const {
  if (!actions_.empty()) return actions_.begin()->first;
  // One tick past the grace period, because poll ends the run only when now is strictly later.
  return scriptTime_ + pc98::milliseconds(graceMs) + 1;
}

}  // namespace apptest
