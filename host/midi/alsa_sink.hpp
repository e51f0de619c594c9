// MIDI bytes to the ALSA sequencer: an output port of a client named after
// the program, which other programs can connect to, or connected to a
// given CLIENT:PORT at start. Bytes leave as soon as they are put out.
#pragma once

#include <string>
#include <vector>

#include "host/midi/sink.hpp"

struct _snd_seq;
struct snd_midi_event;

namespace host {

class AlsaSink : public MidiSink {
 public:
  AlsaSink() = default;
  ~AlsaSink() override;
  AlsaSink(const AlsaSink&) = delete;
  AlsaSink& operator=(const AlsaSink&) = delete;

  // target "" or "CLIENT:PORT" (numbers or names, as aconnect takes them).
  bool start(const std::string& portName, const std::string& target, std::string& error);
  void midiByte(pc98::Time when, uint8_t byte) override;

  int client() const { return client_; }
  int port() const { return port_; }

 private:
  _snd_seq* seq_ = nullptr;
  snd_midi_event* encoder_ = nullptr;
  int client_ = -1;
  int port_ = -1;
};

// A sequencer port that takes MIDI from others: what --mpu=alsa:CLIENT:PORT
// can connect to.
struct AlsaMidiPort {
  int client = 0;
  int port = 0;
  std::string clientName;
  std::string portName;
};
// The sequencer opened as a client named after the program, with one port
// `portName` that sends MIDI (Out) or takes it (In), connected to `target`
// ("" or "CLIENT:PORT") when one is given. false with a message, nothing
// left open.
enum class SequencerWay { Out, In };
struct SequencerPort {
  _snd_seq* seq = nullptr;
  int client = -1;
  int port = -1;
};
bool openSequencerPort(SequencerWay way, const std::string& portName, const std::string& target,
                       SequencerPort& out, std::string& error);

// The ports of the sequencer's other clients that take MIDI; false with a
// message when there is no sequencer.
bool alsaMidiOutputPorts(std::vector<AlsaMidiPort>& ports, std::string& error);
// The ports of the other clients whose capabilities hold all of `capability`
// (SND_SEQ_PORT_CAP_... bits).
bool alsaMidiPortsWith(unsigned capability, std::vector<AlsaMidiPort>& ports, std::string& error);

}  // namespace host
