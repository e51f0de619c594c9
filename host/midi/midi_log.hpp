// The MIDI log of a run: every byte either MIDI device sends, a line per
// run of bytes one device put out at one moment,
//
//   TIME DEVICE BYTE...      e.g. "1234560 mpu 90 3c 4f"
//
// TIME in integer microseconds since the program started, DEVICE "mpu" or
// "serial", bytes as two lower-case hex digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "machine/midi.hpp"

namespace host {

class MidiLog {
 public:
  MidiLog() = default;
  ~MidiLog();
  MidiLog(const MidiLog&) = delete;
  MidiLog& operator=(const MidiLog&) = delete;

  // false (with the reason) when the file cannot be created.
  bool open(const std::string& path, std::string& error);
  void add(pc98::Time when, const char* device, uint8_t byte);
  // Writes the line in progress and flushes the file.
  void flush();
  void close();

 private:
  void endLine();

  std::mutex mutex_;
  FILE* file_ = nullptr;
  std::string line_;  // the line in progress, without its end
  std::string lineDevice_;
  int64_t lineMicroseconds_ = -1;
};

}  // namespace host
