/*
 * Turns a sink option into a sink that is ready for bytes. The ALSA and synthesizer sinks are
 * started before they are handed out, so a caller gets nullptr and not a sink that failed to
 * start.
 */
#include "host/midi/sink.hpp"

#include <sys/stat.h>

#include "host/midi/alsa_sink.hpp"
#include "host/midi/synth_sink.hpp"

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
  // stat follows symbolic links, so a link to a regular file counts, while a dangling one falls
  // through to the second path, which is returned unchecked.
  if (stat(systemSoundFont, &st) == 0 && S_ISREG(st.st_mode)) return systemSoundFont;
  return timgm6mbSoundFont;
}

std::unique_ptr<MidiSink> openMidiSink(const MidiSinkSpec& spec, const std::string& portName,
                                       std::string& error) {
  switch (spec.kind) {
    case MidiSinkSpec::None: return nullptr;
    case MidiSinkSpec::Log: return std::make_unique<DroppingSink>();
    case MidiSinkSpec::Alsa: {
      auto sink = std::make_unique<AlsaSink>();
      if (!sink->start(portName, spec.argument, error)) return nullptr;
      return sink;
    }
    case MidiSinkSpec::Synth: {
      auto sink = std::make_unique<SynthSink>();
      if (!sink->start(spec.argument.empty() ? defaultSoundFont() : spec.argument, error))
        return nullptr;
      return sink;
    }
  }
  return nullptr;
}

}  // namespace host
