// The module tavri-alsa.so (host/common/modules.hpp): MIDI to the ALSA
// sequencer.
#include "host/common/modules.hpp"
#include "host/midi/alsa_sink.hpp"
#include "host/midi/alsa_source.hpp"

namespace {

std::unique_ptr<host::MidiSink> openAlsa(const std::string& portName, const std::string& target,
                                         std::string& error) {
  auto sink = std::make_unique<host::AlsaSink>();
  // On failure the sink is destroyed here, and its destructor closes what start had already
  // opened; error tells why.
  if (!sink->start(portName, target, error)) return nullptr;
  return sink;
}

std::unique_ptr<host::MidiInputSource> openInput(const std::string& portName,
                                                 const std::string& target,
                                                 host::MidiInputQueue& queue, std::string& error) {
  auto source = std::make_unique<host::AlsaSource>();
  if (!source->start(portName, target, queue, error)) return nullptr;
  return source;
}

}  // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by this plain name. The
// table is static, so the pointer stays good after the call returns.
extern "C" const host::AlsaModule* tavri_alsa_module() {
  static const host::AlsaModule module{
      {}, &openAlsa, &host::alsaMidiOutputPorts, &openInput, &host::alsaMidiInputPorts};
  return &module;
}
