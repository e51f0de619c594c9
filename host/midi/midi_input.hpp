// MIDI bytes on their way from a keyboard to the machine's input board:
// a source (the ALSA sequencer's input port, host/midi/alsa_source.hpp; the
// page's Web MIDI input) puts them in from its own thread; the host takes
// them at the program's polls and hands them to the machine
// (Machine::receiveMidi). A source may be woken for: the host's wait ends
// when bytes come.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace host {

// A source of such bytes with a thread of its own (the ALSA input port,
// in the ALSA module): stopped before the queue it puts into goes.
class MidiInputSource {
 public:
  virtual ~MidiInputSource() = default;
  virtual void stop() = 0;
};

class MidiInputQueue {
 public:
  // Any thread.
  void put(std::string_view bytes);
  // The bytes put in since the last take.
  std::string take();
  // Called (on the putting thread) after bytes were put in.
  void setWake(std::function<void()> wake);

 private:
  std::mutex lock_;
  std::string bytes_;
  std::function<void()> wake_;
};

}  // namespace host
