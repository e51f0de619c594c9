// The run's sound as a WAV file: 16-bit PCM, stereo, 48 kHz (or the rate
// given). The header's sizes are filled in when the file is closed; into
// something other than a file (a FIFO, a device) the WAV goes as a stream
// whose header gives the largest length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "machine/audio.hpp"

namespace host {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const std::string& path, std::string& error, int rate = pc98::audioRate);
  // Interleaved left, right, full scale +-1.0; beyond it is clipped.
  bool write(const float* frames, int count);
  bool close(std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  int64_t framesWritten() const { return frames_; }

 private:
  bool writeHeader();

  FILE* file_ = nullptr;
  std::string path_;
  int64_t frames_ = 0;
  int rate_ = pc98::audioRate;  // frames a second
  bool failed_ = false;
  bool stream_ = false;  // no file (a FIFO, a device): the header cannot be written again
};

}  // namespace host
