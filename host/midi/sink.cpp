#include "host/midi/sink.hpp"

#include <sys/stat.h>

#include "host/common/modules.hpp"

namespace host {

namespace {

// A device that is present with its bytes only logged.
class DroppingSink : public MidiSink {
 public:
  void midiByte(pc98::Time, uint8_t) override {}
};

}  // namespace

std::string defaultSoundFont() {
  struct stat st;
  if (stat(systemSoundFont, &st) == 0 && S_ISREG(st.st_mode)) return systemSoundFont;
  return timgm6mbSoundFont;
}

std::unique_ptr<MidiSink> openMidiSink(const MidiSinkChoice& spec, const std::string& portName,
                                       std::string& error) {
  switch (spec.kind) {
    case MidiSinkChoice::None: return nullptr;
    case MidiSinkChoice::Log: return std::make_unique<DroppingSink>();
    case MidiSinkChoice::Alsa:
      return modules::openAlsaSink(portName, spec.argument, error);
    case MidiSinkChoice::Synth:
      return modules::openSynthSink(spec.argument.empty() ? defaultSoundFont() : spec.argument,
                                    error);
  }
  return nullptr;
}

}  // namespace host
