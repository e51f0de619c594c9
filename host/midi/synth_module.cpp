// The module tavri-synth.so (host/common/modules.hpp): the built-in
// synthesizer, with FluidSynth.
#include "host/common/modules.hpp"
#include "host/midi/synth_sink.hpp"

namespace {

std::unique_ptr<host::MidiSink> openSynth(const std::string& soundFont, std::string& error) {
  auto sink = std::make_unique<host::SynthSink>();
  if (!sink->start(soundFont, error)) return nullptr;
  return sink;
}

}  // namespace

extern "C" const host::SynthModule* tavri_synth_module() {
  static const host::SynthModule module{{}, &openSynth};
  return &module;
}
