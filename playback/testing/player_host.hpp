// The user of a playback on the software PC-9801, as a host of the machine:
// a left click whenever the start prompt comes up, and when asked a stop
// (a click or a key) once the playback has played for a while. Works with
// the virtual and with the real clock.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "machine/machine.hpp"
#include "machine/midi.hpp"

namespace playtest {

constexpr pc98::Time ms = pc98::milliseconds(1);

// Shift-JIS of the word the prompt row shows at column 41 while a playback
// waits for its start click (開) and while it plays (停).
constexpr uint16_t startWord = 0x8A4A;
constexpr uint16_t stopWord = 0x92E2;

class Player : public pc98::MachineHost {
 public:
  pc98::Time stopAfter = -1;  // ns of playing before the stop; -1: let it end
  bool stopByKey = false;
  std::function<void(pc98::Machine&, pc98::Time)> alsoAt;  // more to do at each poll
  int starts = 0;
  pc98::Time startedAt = 0;  // the last start click

  void poll(pc98::Machine& m, pc98::Time now) override {
    if (alsoAt) alsoAt(m, now);
    if (releaseAt_ && now >= releaseAt_) {
      m.pressMouse(pc98::MouseLeft, false);
      releaseAt_ = 0;
    }
    if (pressAt_ && now >= pressAt_) {
      pressAt_ = 0;
      ++starts;
      startedAt = now;
      click(m, now);
    }
    // One click each time the start prompt comes up, a moment later (the
    // playback first waits for the button to be up).
    const uint16_t word = m.textLayer().cells[12][40].code;
    const bool cameUp = word != lastWord_;
    lastWord_ = word;
    if (word != stopWord) playingSince_ = -1;
    if (word == startWord && cameUp) {
      pressAt_ = now + 30 * ms;
    } else if (word == stopWord && stopAfter >= 0) {
      if (cameUp) {
        playingSince_ = now;
        stopSent_ = false;
      }
      if (!stopSent_ && !releaseAt_ && now >= playingSince_ + stopAfter) {
        stopSent_ = true;
        stopByKey ? m.typeKeys("\x1b") : click(m, now);
      }
    }
  }
  pc98::Time nextDeadline() const override {
    if (releaseAt_) return releaseAt_;
    if (pressAt_) return pressAt_;
    return playingSince_ >= 0 && stopAfter >= 0 && !stopSent_ ? playingSince_ + stopAfter
                                                              : INT64_MAX;
  }

 private:
  void click(pc98::Machine& m, pc98::Time now) {
    m.pressMouse(pc98::MouseLeft, true);
    releaseAt_ = now + 20 * ms;
  }
  pc98::Time releaseAt_ = 0;
  pc98::Time pressAt_ = 0;
  pc98::Time playingSince_ = -1;
  bool stopSent_ = false;
  uint16_t lastWord_ = 0;
};

// The MIDI wire behind a device model: every byte with its moment.
struct Wire : pc98::MidiOut {
  std::vector<std::pair<pc98::Time, uint8_t>> bytes;
  void midiByte(pc98::Time when, uint8_t byte) override { bytes.push_back({when, byte}); }
};

}  // namespace playtest
