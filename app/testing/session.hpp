// A run of program code on the software PC-9801 for tests: the machine
// over a temporary folder, and a host that plays a script of input at
// moments of virtual time, as a headless script does.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "machine/machine.hpp"
#include "machine/testing/recording_machine.hpp"

namespace apptest {

class Session : public pc98::MachineHost {
 public:
  // The machine's boards as `boards` asks (its DOS folder is the session's
  // own).
  explicit Session(pc98::MachineConfig boards = {});
  ~Session() override;

  pc98::TemporaryFolder folder;
  pc98::Machine machine;

  // The script: each step happens at the script's current moment; wait
  // moves that moment on. Times in milliseconds.
  Session& move(int x, int y);
  Session& down(pc98::MouseButton button = pc98::MouseLeft);
  Session& up(pc98::MouseButton button = pc98::MouseLeft);
  // Move, press, 50 ms, release, 50 ms.
  Session& click(int x, int y, pc98::MouseButton button = pc98::MouseLeft);
  Session& wait(int ms);
  Session& type(const std::string& bytes);
  // Runs look on the machine at this moment of the script.
  Session& at(std::function<void(pc98::Machine&)> look);

  // Once the script has run out, the program has this long to finish
  // before the run is ended with pc98::RunEnded (status 3).
  int graceMs = 2000;

  // The text layer's rows 1..25 as UTF-8 (row 0 unused).
  std::string textRow(int row) const;
  // The characters of columns column .. column + count - 1 of a row (both
  // counted from 1) as UTF-8, blanks included.
  std::string textAt(int row, int column, int count) const;
  // The place of a view at (row, left) whose cells show reversed.
  int highlightedPlace(int row, int left, int width = 14) const;

  void poll(pc98::Machine& m, pc98::Time now) override;
  pc98::Time nextDeadline() const override;

 private:
  std::multimap<pc98::Time, std::function<void(pc98::Machine&)>> actions_;
  pc98::Time scriptTime_ = 0;
};

}  // namespace apptest
