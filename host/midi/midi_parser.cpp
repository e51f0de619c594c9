/*
 * Assembles messages from single bytes, with the state kept between calls to feed(). A status byte
 * sets what is expected, data bytes are gathered until dataBytes() is met, and the result stays in
 * message_ until the next message completes.
 */
#include "host/midi/midi_parser.hpp"

namespace host {

int MidiParser::dataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      switch (status) {
        case 0xF1:
        case 0xF3:
          return 1;
        case 0xF2:
          return 2;
        default:
          return 0;
      }
    default:
      return 2;
  }
}

bool MidiParser::feed(uint8_t byte) {
  if (byte >= 0xF8) {  // real-time: taken as it comes, nothing else disturbed
    message_ = {byte, 0, 0, {}};
    return true;
  }
  if (inSysex_) {
    if (byte < 0x80) {
      sysex_.push_back(byte);
      return false;
    }
    inSysex_ = false;
    if (byte == 0xF7) {
      sysex_.push_back(byte);
      message_ = {0xF0, 0, 0, std::move(sysex_)};
      sysex_.clear();
      return true;
    }
    sysex_.clear();  // cut short by another status: dropped
  }
  if (byte & 0x80) {
    have_ = 0;
    if (byte == 0xF0) {
      inSysex_ = true;
      running_ = 0;
      sysex_.assign(1, byte);
      return false;
    }
    if (byte >= 0xF1) {
      running_ = 0;  // system common messages end running status
      if (dataBytes(byte) == 0) {
        message_ = {byte, 0, 0, {}};
        return true;
      }
    }
    running_ = byte;
    return false;
  }
  if (running_ == 0) return false;
  // The index stays within data_, since no status takes more than two bytes and have_ returns to 0
  // on completion. After 90 3c 4f, running_ is still 0x90, so 40 4f alone makes another note.
  data_[have_++] = byte;
  if (have_ < dataBytes(running_)) return false;
  message_ = {running_, data_[0], have_ > 1 ? data_[1] : uint8_t(0), {}};
  have_ = 0;
  if (running_ >= 0xF1) running_ = 0;
  return true;
}

}  // namespace host
