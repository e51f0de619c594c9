// A scripted PC-9801 for tests of the Play command and the audition: MIDI
// devices and the FM chip present or absent, a mouse that follows a
// script, and a timer that raises one interrupt per mouse read while it is
// unmasked and a handler is installed.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace playtest {

struct Presence {
  bool mpu = false, serial = false, fm = false;
};

// A MIDI byte with the number of timer interrupts raised before it.
struct SentByte {
  int interrupt;
  uint8_t byte;
};

class PlaybackMachine : public pc98::RecordingMachine {
 public:
  PlaybackMachine() {
    recordPortReads = false;
    onIn = [this](uint16_t port) -> uint8_t { return answer(port); };
    onInt33 = [this](pc98::Registers& r) { mouse(r); };
  }

  void out(uint16_t port, uint8_t value) override {
    RecordingMachine::out(port, value);
    if (port == 0x02) mask = value;
    if (port == 0xE0D0) mpuBytes.push_back({interrupts, value});
    if (port == 0x30) serialBytes.push_back({interrupts, value});
    if (port == 0xE0D2) mpuAckWaiting = true;
  }

  uint8_t answer(uint16_t port) {
    switch (port) {
      case 0xE0D2:
        return present.mpu ? uint8_t(mpuAckWaiting ? 0x00 : 0x80) : 0xFF;
      case 0xE0D0:
        mpuAckWaiting = false;
        return 0xFE;
      case 0x32:
        return present.serial ? 0x01 : 0x04;  // TxRDY, busy / TxEMPTY only
      case 0x188:
        return present.fm ? 0x00 : 0xFF;
      case 0x02:
        return mask;
      case 0x42:
        return 0x00;
      default:
        return 0xFF;
    }
  }

  // Mouse reads follow `buttons` (left, right; the last entry repeats);
  // before each read one timer interrupt is raised if the timer runs.
  void mouse(pc98::Registers& r) {
    if (r.ax != 3) return;
    if (!(mask & 1) && vectors[0x08] && interruptsEnabled) {
      ++interrupts;
      vectors[0x08]();
    }
    ++mouseReads;
    if (onMouseRead) onMouseRead(mouseReads);
    const auto [left, right] = buttons.size() > 1 ? buttons.front() : buttons.back();
    if (buttons.size() > 1) buttons.pop_front();
    r.ax = left ? 0xFFFF : 0;
    r.bx = right ? 0xFFFF : 0;
    r.cx = 100;
    r.dx = 100;
  }

  // Bytes of a device as a flat list.
  static std::vector<int> bytesOf(const std::vector<SentByte>& sent) {
    std::vector<int> out;
    for (const SentByte& b : sent) out.push_back(b.byte);
    return out;
  }

  Presence present;
  uint8_t mask = 0x01;
  bool mpuAckWaiting = false;
  int interrupts = 0;
  int mouseReads = 0;
  std::deque<std::pair<bool, bool>> buttons{{false, false}};
  std::function<void(int read)> onMouseRead;
  std::vector<SentByte> mpuBytes, serialBytes;
};

// Mouse scripts: buttons up, then a left click, then up for good.
inline std::deque<std::pair<bool, bool>> clickThenUp() {
  return {{false, false}, {true, false}, {false, false}};
}

}  // namespace playtest
