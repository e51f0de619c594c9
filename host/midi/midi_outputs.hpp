// What is behind the two MIDI devices of a run (the machine's MPU-401
// board and the i8251 of its RS-232C port): each device's sink, as --mpu=
// and --serial= name it, and with --midi-log the log of both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "host/midi/midi_log.hpp"
#include "host/midi/sink.hpp"
#include "machine/midi.hpp"

namespace host {

// What one device puts out: to the log under the device's name, then on to
// its sink.
class MidiTap : public pc98::MidiOut {
 public:
  MidiTap(const char* device, MidiLog* log, MidiSink* sink)
      : device_(device), log_(log), sink_(sink) {}
  void midiByte(pc98::Time when, uint8_t byte) override {
    if (log_) log_->add(when, device_, byte);
    if (sink_) sink_->midiByte(when, byte);
    if (observer) observer->midiByte(when, byte);
  }

  pc98::MidiOut* observer = nullptr;  // sees every byte too (the export tools)

 private:
  const char* device_;
  MidiLog* log_;
  MidiSink* sink_;
};

class MidiOutputs {
 public:
  // Starts the sinks and the log the options ask for. false with a message
  // when one cannot start.
  bool open(const HostOptions& options, std::string& error);
  void close();  // flushes the log

  // Where each device's bytes go: nullptr without a sink (the MPU-401
  // board is then absent, the serial line has no MIDI interface).
  pc98::MidiOut* mpuOut() const { return mpuTap_.get(); }
  pc98::MidiOut* serialOut() const { return serialTap_.get(); }
  // Every byte of both devices also goes to the observer.
  void setObserver(pc98::MidiOut* observer) {
    if (mpuTap_) mpuTap_->observer = observer;
    if (serialTap_) serialTap_->observer = observer;
  }
  // The audio sources of the sinks that make sound (the built-in synth).
  std::vector<pc98::AudioSource*> audioSources() const;

 private:
  MidiLog log_;
  bool logging_ = false;
  std::unique_ptr<MidiSink> mpuSink_, serialSink_;
  std::unique_ptr<MidiTap> mpuTap_, serialTap_;
};

}  // namespace host
