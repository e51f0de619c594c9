/*
 * Groups bytes into text lines, holding the current line in memory until the device or the
 * microsecond changes, or until a flush. A mutex guards the file and that line.
 */
#include "host/midi/midi_log.hpp"

#include <cerrno>
#include <cstring>

namespace host {

MidiLog::~MidiLog() { close(); }

bool MidiLog::open(const std::string& path, std::string& error) {
  close();
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot create the MIDI log " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void MidiLog::add(pc98::Time when, const char* device, uint8_t byte) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  const int64_t us = pc98::toMicroseconds(when);
  if (lineDevice_ != device || lineMicroseconds_ != us) {
    endLine();
    line_ = std::to_string(us) + " " + device;
    lineDevice_ = device;
    lineMicroseconds_ = us;
  }
  static constexpr char digits[] = "0123456789abcdef";
  line_ += ' ';
  line_ += digits[byte >> 4];
  line_ += digits[byte & 15];
}

// Call with the mutex held and a file open. The reset makes the next byte start a new line, even
// for the same device and moment.
void MidiLog::endLine() {
  if (!line_.empty()) {
    line_ += '\n';
    std::fputs(line_.c_str(), file_);
  }
  line_.clear();
  lineDevice_.clear();
  lineMicroseconds_ = -1;
}

void MidiLog::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  endLine();
  std::fflush(file_);
}

void MidiLog::close() {
  // flush() takes the mutex itself and must return before it is locked here, as std::mutex cannot
  // be locked twice by one thread.
  flush();
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace host
