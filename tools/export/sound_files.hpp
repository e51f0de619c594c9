// The export's sound in a compressed format: FLAC (16-bit, lossless: the
// samples of the WAV file), Ogg Vorbis, Ogg Opus and MP3, chosen by the
// output's extension. They are written by libsndfile in the module
// tavri-sound-files.so (host/common/modules.hpp; the writer itself is
// sound_file_writer.hpp), opened only by an export that writes one. WAV
// files keep their own writer (host/common/wav_writer), byte for byte as
// before.
#pragma once

#include <memory>
#include <string>

#include "host/common/modules.hpp"

namespace songtools {

enum class SoundFormat { Wav, Flac, Vorbis, Opus, Mp3 };

// The format an output's extension names (case ignored); false when it
// names none of .wav, .flac, .ogg, .oga, .opus and .mp3.
bool soundFormatOf(const std::string& path, SoundFormat& format);

// A sound file being written.
class SoundFile {
 public:
  virtual ~SoundFile() = default;
  // The file's title and software tags (UTF-8), set after open and before
  // the first write; an empty one is left out.
  virtual void tag(const std::string& title, const std::string& software) = 0;
  // Interleaved left, right, full scale +-1.0; beyond it is clipped. The
  // samples are rounded to 16 bits as the WAV writer rounds them.
  virtual bool write(const float* frames, int count) = 0;
  virtual bool close(std::string& error) = 0;
};

// The module's table (entry tavri_sound_files_module).
struct SoundFilesModule {
  host::ModuleStamp stamp;
  std::string (*refusal)(SoundFormat format, int rate);
  std::unique_ptr<SoundFile> (*open)(const std::string& path, SoundFormat format, int rate,
                                     std::string& error);
};

// Whether the module can be opened; false with a message.
bool soundFilesReady(std::string& error);

// "" when the format can be written at `rate` frames a second by the
// libsndfile this program runs with, else why not (the module missing
// among the reasons).
std::string soundFormatRefusal(SoundFormat format, int rate);

// The file at path, or nullptr with a message.
std::unique_ptr<SoundFile> openSoundFile(const std::string& path, SoundFormat format, int rate,
                                         std::string& error);

}  // namespace songtools
