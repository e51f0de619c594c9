// The MIDI sinks behind the two MIDI devices (the --mpu= and --serial=
// values): where the bytes a device puts out end up.
//
//   log                 nothing beyond the MIDI log: the device is present
//   alsa[:CLIENT:PORT]  an ALSA sequencer output port named after the
//                       program, connected to CLIENT:PORT when given
//   synth[:FILE.sf2]    the built-in synthesizer with a GM sound font; its
//                       sound joins the machine's audio
#pragma once

#include <memory>
#include <string>

#include "host/common/options.hpp"
#include "machine/audio.hpp"
#include "machine/midi.hpp"

namespace host {

class MidiSink : public pc98::MidiOut {
 public:
  // The sound the sink makes, for the host's mixer; none for most sinks.
  virtual pc98::AudioSource* audio() { return nullptr; }
};

// The sink of a --mpu= or --serial= value; portName names its ALSA port.
// None for `none`; for `log` a sink that drops the bytes. A sink that
// cannot start gives nullptr and a message saying why.
std::unique_ptr<MidiSink> openMidiSink(const MidiSinkChoice& choice, const std::string& portName,
                                       std::string& error);

// The General MIDI sound font the distribution points at (Debian's
// alternative default-GM.sf2), else TimGM6mb.
constexpr const char* systemSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr const char* timgm6mbSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
std::string defaultSoundFont();

}  // namespace host
