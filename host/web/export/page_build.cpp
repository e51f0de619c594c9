// What the page's build of tavri-export has of its own. It leaves out
// what needs a library a browser does not have: pictures of pages
// (libpng), compressed sound (libsndfile) and the desktop's MIDI sinks
// (ALSA, FluidSynth). MIDI, MusicXML, WAV and VGM are the tools' own code
// and need none of them; each part left out says so when it is asked for.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/common/modules.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/song_session.hpp"
#include "tools/export/sound_files.hpp"

namespace {

// Emscripten starts with a mask of 0777, under which nothing the tool
// writes would be writable to it; set before main as a shell would have.
[[maybe_unused]] const mode_t startMask = umask(022);

}  // namespace

namespace songtools {

int exportPng(const ExportRequest&) {
  complain("pictures of pages are not made in the web page");
  return exportFailed;
}

bool soundFormatOf(const std::string& path, SoundFormat& format) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = char(c | 0x20);
  if (extension != "wav") return false;
  format = SoundFormat::Wav;
  return true;
}

std::string soundFormatRefusal(SoundFormat, int) { return "the web page writes WAV sound only"; }

bool soundFilesReady(std::string& error) {
  error = "the web page writes WAV sound only";
  return false;
}

std::unique_ptr<SoundFile> openSoundFile(const std::string&, SoundFormat, int, std::string& error) {
  error = "the web page writes WAV sound only";
  return nullptr;
}

}  // namespace songtools

namespace host::modules {

// The desktop's MIDI sinks are modules of their own (host/common/modules.hpp),
// which the page has not.
std::unique_ptr<MidiSink> openSynthSink(const std::string&, std::string& error) {
  error = "the web page has no built-in synthesizer: its exports play the FM chip";
  return nullptr;
}

std::unique_ptr<MidiSink> openAlsaSink(const std::string&, const std::string&, std::string& error) {
  error = "the web page has no ALSA";
  return nullptr;
}

std::unique_ptr<MidiInputSource> openAlsaInput(const std::string&, const std::string&,
                                               MidiInputQueue&, std::string& error) {
  error = "the web page has no ALSA";
  return nullptr;
}

}  // namespace host::modules
