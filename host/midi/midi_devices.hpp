// The two MIDI devices of a run with what is behind them: the MPU-401 board
// (present only with an --mpu= sink) and the i8251 of the RS-232C port
// (always there; a MIDI interface on its line only with a --serial= sink),
// each byte going to the device's sink and, with --midi-log, to the log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/common/options.hpp"
#include "host/midi/midi_log.hpp"
#include "host/midi/sink.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/serial/i8251.hpp"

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

class MidiDevices {
 public:
  // Starts the sinks and the log the options ask for. false with a message
  // when one cannot start.
  bool open(const HostOptions& options, std::string& error);
  void close();  // flushes the log

  bool mpuPresent() const { return mpuPresent_; }
  // Every byte of both devices also goes to the observer.
  void setObserver(pc98::MidiOut* observer) {
    if (mpuTap_) mpuTap_->observer = observer;
    if (serialTap_) serialTap_->observer = observer;
  }
  // The audio sources of the sinks that make sound (the built-in synth).
  std::vector<pc98::AudioSource*> audioSources() const;

  pc98::Mpu401 mpu;
  pc98::I8251 serial;

 private:
  MidiLog log_;
  bool logging_ = false;
  bool mpuPresent_ = false;
  std::unique_ptr<MidiSink> mpuSink_, serialSink_;
  std::unique_ptr<MidiTap> mpuTap_, serialTap_;
};

}  // namespace host
