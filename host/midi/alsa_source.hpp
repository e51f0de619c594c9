// MIDI from the ALSA sequencer: an input port of a client named after the
// program, which a keyboard (or any program that sends MIDI) can be
// connected to, or connected from a given CLIENT:PORT at start. A thread
// of its own waits for the sequencer's events and puts their MIDI bytes
// into a MidiInputQueue.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "host/midi/alsa_sink.hpp"
#include "host/midi/midi_input.hpp"

struct _snd_seq;
struct snd_midi_event;
struct snd_seq_event;
typedef struct snd_seq_event snd_seq_event_t;

namespace host {

class AlsaSource : public MidiInputSource {
 public:
  AlsaSource() = default;
  ~AlsaSource() override;
  AlsaSource(const AlsaSource&) = delete;
  AlsaSource& operator=(const AlsaSource&) = delete;

  // target "" or "CLIENT:PORT" (numbers or names, as aconnect takes them).
  // The bytes go to `queue`, which outlives the source.
  bool start(const std::string& portName, const std::string& target, MidiInputQueue& queue,
             std::string& error);
  void stop() override;

  int client() const { return client_; }
  int port() const { return port_; }

 private:
  void run();

  _snd_seq* seq_ = nullptr;
  snd_midi_event* decoder_ = nullptr;
  MidiInputQueue* queue_ = nullptr;
  int client_ = -1;
  int port_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
};

// The MIDI bytes of one sequencer event, through a decoder (a keyboard's
// notes, controllers, ...); "" for an event that is no MIDI message (a
// port's subscription, ...).
std::string alsaEventBytes(snd_midi_event* decoder, const snd_seq_event_t& event);

// The ports of the sequencer's other clients that send MIDI: what
// --midi-in=CLIENT:PORT can connect. false with a message when there is no
// sequencer.
bool alsaMidiInputPorts(std::vector<AlsaMidiPort>& ports, std::string& error);

}  // namespace host
