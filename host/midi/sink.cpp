/*
 * Turns a --mpu= or --serial= choice into a sink: the log sink is made here, while the ALSA and
 * synthesizer sinks come from their modules.
 */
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
  // stat() follows symbolic links, so a link counts when its target is a regular file.
  if (stat(systemSoundFont, &st) == 0 && S_ISREG(st.st_mode)) return systemSoundFont;
  return timgm6mbSoundFont;
}

std::unique_ptr<MidiSink> openMidiSink(const MidiSinkChoice& choice, const std::string& portName,
                                       std::string& error) {
  switch (choice.kind) {
    case MidiSinkChoice::None:
      // A failed start gives nullptr too; here error is left untouched.
      return nullptr;
    case MidiSinkChoice::Log:
      return std::make_unique<DroppingSink>();
    case MidiSinkChoice::Alsa:
      return modules::openAlsaSink(portName, choice.argument, error);
    case MidiSinkChoice::Synth:
      return modules::openSynthSink(choice.argument.empty() ? defaultSoundFont() : choice.argument,
                                    error);
  }
  return nullptr;
}

}  // namespace host
