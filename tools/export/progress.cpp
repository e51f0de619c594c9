#include "tools/export/progress.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace songtools {

Progress::Progress(std::string what) : what_(std::move(what)), terminal_(isatty(STDERR_FILENO)) {}

Progress::~Progress() { finish(); }

void Progress::update(double fraction) {
  if (!terminal_) return;
  const int percent = int(std::clamp(fraction, 0.0, 1.0) * 100.0);
  const auto now = std::chrono::steady_clock::now();
  // The end is always shown; on the way, ten updates a second at most.
  const bool soon = shown_ && now - lastShown_ < std::chrono::milliseconds(100);
  if (percent == lastPercent_ || (soon && percent < 100)) return;
  std::fprintf(stderr, "\rtavri-export: %s %3d%%", what_.c_str(), percent);
  std::fflush(stderr);
  shown_ = true;
  lastPercent_ = percent;
  lastShown_ = now;
}

void Progress::finish() {
  if (!shown_) return;
  // Blank the line and go back to its start, so that what follows is
  // written over it.
  std::fprintf(stderr, "\r%*s\r", int(what_.size()) + 20, "");
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace songtools
