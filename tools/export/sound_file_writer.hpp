// The sound of an export in a compressed format, through libsndfile: FLAC
// (16-bit, lossless: the samples of the WAV file), Ogg Vorbis, Ogg Opus
// and MP3, chosen by the output's extension. WAV files keep their own
// writer (host/common/wav_writer), byte for byte as before.
#pragma once

#include <string>

#include "machine/audio.hpp"

typedef struct sf_private_tag SNDFILE;

namespace songtools {

enum class SoundFormat { Wav, Flac, Vorbis, Opus, Mp3 };

// The format an output's extension names (case ignored); false when it
// names none of .wav, .flac, .ogg, .oga, .opus and .mp3.
bool soundFormatOf(const std::string& path, SoundFormat& format);

// "" when the format can be written at `rate` frames a second by the
// libsndfile this program runs with, else why not.
std::string soundFormatRefusal(SoundFormat format, int rate);

class SoundFileWriter {
 public:
  SoundFileWriter() = default;
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  bool open(const std::string& path, SoundFormat format, int rate, std::string& error);
  // The file's title and software tags (UTF-8), set after open and before
  // the first write; an empty one is left out.
  void tag(const std::string& title, const std::string& software);
  // Interleaved left, right, full scale +-1.0; beyond it is clipped. The
  // samples are rounded to 16 bits as the WAV writer rounds them.
  bool write(const float* frames, int count);
  bool close(std::string& error);

 private:
  SNDFILE* file_ = nullptr;
  SoundFormat format_ = SoundFormat::Wav;
  bool failed_ = false;
};

}  // namespace songtools
