// The compressed sound files of the module tavri-sound-files.so
// (sound_files.hpp): libsndfile's writer.
#pragma once

#include <string>

#include "tools/export/sound_files.hpp"

typedef struct sf_private_tag SNDFILE;

namespace songtools {

// "" when the format can be written at `rate` frames a second by the
// libsndfile the module runs with, else why not.
std::string libsndfileRefusal(SoundFormat format, int rate);

class SoundFileWriter : public SoundFile {
 public:
  SoundFileWriter() = default;
  ~SoundFileWriter() override;
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  bool open(const std::string& path, SoundFormat format, int rate, std::string& error);
  void tag(const std::string& title, const std::string& software) override;
  // Interleaved left, right, full scale +-1.0; beyond it is clipped. The
  // samples are rounded to 16 bits as the WAV writer rounds them.
  bool write(const float* frames, int count) override;
  bool close(std::string& error) override;

 private:
  SNDFILE* file_ = nullptr;
  bool lossless_ = true;  // FLAC: the 16-bit samples as they are
  bool failed_ = false;
};

}  // namespace songtools
