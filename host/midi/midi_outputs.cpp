/*
 * Builds the chain behind each device: the log first, then the sink, then a tap that feeds both.
 * The taps hold plain pointers to the log and sinks owned here, so whatever uses a tap must stop
 * before this object goes.
 */
#include "host/midi/midi_outputs.hpp"

namespace host {

bool MidiOutputs::open(const HostOptions& options, std::string& error) {
  if (!options.midiLog.empty()) {
    if (!log_.open(options.midiLog, error)) return false;
    logging_ = true;
  }
  MidiLog* log = logging_ ? &log_ : nullptr;
  if (options.mpu.present()) {
    mpuSink_ = openMidiSink(options.mpu, "MPU-401", error);
    if (!mpuSink_) {
      // The sink's message is only the reason, so the option goes in front, as in "--mpu=synth: no
      // sound font x.sf2".
      error = "--mpu=" + error;
      return false;
    }
    mpuTap_ = std::make_unique<MidiTap>("mpu", log, mpuSink_.get());
  }
  if (options.serial.present()) {
    serialSink_ = openMidiSink(options.serial, "RS-232C", error);
    if (!serialSink_) {
      error = "--serial=" + error;
      return false;
    }
    serialTap_ = std::make_unique<MidiTap>("serial", log, serialSink_.get());
  }
  return true;
}

void MidiOutputs::close() { log_.close(); }

std::vector<pc98::AudioSource*> MidiOutputs::audioSources() const {
  std::vector<pc98::AudioSource*> sources;
  for (MidiSink* sink : {mpuSink_.get(), serialSink_.get()}) {
    if (sink && sink->audio()) sources.push_back(sink->audio());
  }
  return sources;
}

}  // namespace host
