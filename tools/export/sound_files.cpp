/*
 * Chooses a sound format by the output's extension and leaves the writing to a module opened at
 * run time. Apart from soundFormatOf, the public functions first ask for the module's table;
 * without it, the loader's message becomes the error or the refusal.
 */
#include "tools/export/sound_files.hpp"

#include <cctype>

namespace songtools {

namespace {

const SoundFilesModule* soundFiles(std::string& error) {
  return reinterpret_cast<const SoundFilesModule*>(host::openModule(
      "tavri-sound-files.so", "tavri_sound_files_module", "the sound files'", error));
}

}  // namespace

bool soundFormatOf(const std::string& path, SoundFormat& format) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "takes.v2/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  // Through unsigned char, because tolower is undefined for the negative values that bytes of a
  // UTF-8 name can have as char.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  static const struct {
    const char* ext;
    SoundFormat format;
  } Extensions[] = {{"wav", SoundFormat::Wav},    {"flac", SoundFormat::Flac},
                    {"ogg", SoundFormat::Vorbis}, {"oga", SoundFormat::Vorbis},
                    {"opus", SoundFormat::Opus},  {"mp3", SoundFormat::Mp3}};
  for (const auto& e : Extensions) {
    if (ext == e.ext) {
      format = e.format;
      return true;
    }
  }
  return false;
}

bool soundFilesReady(std::string& error) { return soundFiles(error) != nullptr; }

std::string soundFormatRefusal(SoundFormat format, int rate) {
  std::string error;
  const SoundFilesModule* module = soundFiles(error);
  return module ? module->refusal(format, rate) : error;
}

std::unique_ptr<SoundFile> openSoundFile(const std::string& path, SoundFormat format, int rate,
                                         std::string& error) {
  const SoundFilesModule* module = soundFiles(error);
  return module ? module->open(path, format, rate, error) : nullptr;
}

}  // namespace songtools
