// What the page's build of tavri-export has of its own. It leaves out
// what needs a library a browser does not have: pictures of pages
// (libpng), compressed sound (libsndfile) and the desktop's MIDI sinks
// (ALSA, FluidSynth). MIDI, MusicXML, WAV and VGM are the tools' own code
// and need none of them; each part left out says so when it is asked for.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/midi/alsa_sink.hpp"
#include "host/midi/synth_sink.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/song_session.hpp"
#include "tools/export/sound_file_writer.hpp"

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

SoundFileWriter::~SoundFileWriter() = default;

bool SoundFileWriter::open(const std::string&, SoundFormat, int, std::string& error) {
  error = "the web page writes WAV sound only";
  return false;
}

bool SoundFileWriter::write(const float*, int) { return false; }

void SoundFileWriter::tag(const std::string&, const std::string&) {}

bool SoundFileWriter::close(std::string&) { return true; }

}  // namespace songtools

namespace host {

AlsaSink::~AlsaSink() = default;

bool AlsaSink::start(const std::string&, const std::string&, std::string& error) {
  error = "the web page has no ALSA";
  return false;
}

void AlsaSink::midiByte(pc98::Time, uint8_t) {}

bool alsaMidiOutputPorts(std::vector<AlsaMidiPort>& ports, std::string& error) {
  ports.clear();
  error = "the web page has no ALSA";
  return false;
}

SynthSink::SynthSink() = default;
SynthSink::~SynthSink() = default;

bool SynthSink::start(const std::string&, std::string& error) {
  error = "the web page has no built-in synthesizer: its exports play the FM chip";
  return false;
}

void SynthSink::midiByte(pc98::Time, uint8_t) {}

void SynthSink::mix(int64_t, int, float*) {}

}  // namespace host
