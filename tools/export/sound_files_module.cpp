// The module tavri-sound-files.so (sound_files.hpp): FLAC, Ogg and MP3
// through libsndfile.
#include <memory>

#include "tools/export/sound_file_writer.hpp"

namespace {

// A writer that fails to open is freed on return, so the caller gets an open file or nullptr with
// the message set.
std::unique_ptr<songtools::SoundFile> openFile(const std::string& path,
                                               songtools::SoundFormat format, int rate,
                                               std::string& error) {
  auto file = std::make_unique<songtools::SoundFileWriter>();
  if (!file->open(path, format, rate, error)) return nullptr;
  return file;
}

}  // namespace

// C linkage keeps the name findable by its plain string, and the static table outlives the call.
extern "C" const songtools::SoundFilesModule* tavri_sound_files_module() {
  static const songtools::SoundFilesModule module{{}, &songtools::libsndfileRefusal, &openFile};
  return &module;
}
