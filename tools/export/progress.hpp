// The progress of a long export on a terminal: one line on standard error
// that updates in place, at most ten times a second. Nothing at all is
// written when standard error is not a terminal.
#pragma once

#include <chrono>
#include <string>

namespace songtools {

class Progress {
 public:
  explicit Progress(std::string what);  // e.g. "wav MINUET.SDT"
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // fraction 0..1 of the work done.
  void update(double fraction);
  // Clears the line (also on failure, before a message).
  void finish();

 private:
  std::string what_;
  bool terminal_ = false;
  bool shown_ = false;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point lastShown_{};
};

}  // namespace songtools
