// Turns a MIDI byte stream into whole messages: running status for the
// channel messages, system exclusive gathered up to its F7, real-time bytes
// passed through wherever they come.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct MidiMessage {
  uint8_t status = 0;  // 0x80..0xEF channel messages, 0xF0 system exclusive, 0xF1..0xFF system
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  std::vector<uint8_t> sysex;  // 0xF0: the whole message, F0 .. F7
};

class MidiParser {
 public:
  // Takes one byte; true when it completed a message, which is then in
  // `message`.
  bool feed(uint8_t byte);
  const MidiMessage& message() const { return message_; }

 private:
  static int dataBytes(uint8_t status);

  MidiMessage message_;
  uint8_t running_ = 0;   // status in force; 0 = none (data bytes are dropped)
  uint8_t data_[2] = {};  // data bytes gathered for running_
  int have_ = 0;
  bool inSysex_ = false;
  std::vector<uint8_t> sysex_;
};

}  // namespace host
