// The host of the web page. The machine runs on its virtual clock, which
// the host keeps with the page's clock: the host's deadline is where the
// page's clock stands, so between polls the machine runs on (timer
// interrupts at their exact moments) until it has caught up; a poll that
// finds it caught up shows the frame, hands the sound over and lets the
// browser run (Asyncify: the program's loop stays as it is) until the next
// display refresh or the next input.
//
// Idle as the window is: while only input can change what the program does
// (Machine::waitsForInputOnly), every frame is shown and the sound has gone
// quiet, the host waits for input alone, however long, and the machine's
// clock stands still meanwhile (the time waited is let go). The screen is
// compared only after calls that may have changed it, and no sound goes to
// the page while the program is idle and its sources quiet. A machine that
// falls far behind (a tab the browser throttled) also lets the time it
// missed go instead of racing through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/audio_mixer.hpp"
#include "host/sdl/screen_changes.hpp"
#include "host/web/page_disk.hpp"
#include "host/web/web_input.hpp"
#include "machine/machine_host.hpp"
#include "machine/midi.hpp"

namespace host::web {

constexpr pc98::Time frameInterval = 16'666'667;  // ns: a display refresh
constexpr pc98::Time mostBehind = 200'000'000;    // ns the machine may trail the page's clock
constexpr double midiLatencyMs = 60;              // MIDI bytes go out this long after their moment
constexpr int soundChunk = 2400;                  // frames handed over at a time
// After input the program runs this long before the host waits for input
// alone: it has taken what came by then.
constexpr pc98::Time inputSettles = 100'000'000;                 // ns
constexpr const char* pageFontPath = "/data/unifont_jp.glyphs";  // with the page

class WebHost : public pc98::MachineHost, public pc98::MidiOut {
 public:
  explicit WebHost(const std::vector<pc98::AudioSource*>& sources);

  void poll(pc98::Machine& machine, pc98::Time now) override;
  pc98::Time nextDeadline() const override { return deadline_; }
  void midiByte(pc98::Time when, uint8_t byte) override;

  // After the program: the last frame and sound.
  void finish(pc98::Machine& machine);

 private:
  pc98::Time pageTime(pc98::Time now);  // the page's clock as machine time
  void takeInput(pc98::Machine& machine);
  bool soundQuiet() const;
  void handOverSound(pc98::Machine& machine, pc98::Time now);
  void showFrame(pc98::Machine& machine, pc98::Time now);
  void showHeader(const pc98::Machine& machine);
  void waitInPage(pc98::Machine& machine, pc98::Time now);
  void flushMidi();

  double startMs_ = 0;  // the page's clock at power-on
  double slipMs_ = 0;   // page time the machine let go
  pc98::Time deadline_ = 1;
  pc98::Time nextFrame_ = 0;
  bool inputSinceFrame_ = false;
  pc98::Time lastInput_ = 0;               // machine time of the last input handed in
  uint64_t lookedAtChanges_ = UINT64_MAX;  // Machine::shownChanges at the last look
  WebInput input_;
  PageDisk disk_;
  ScreenChanges changes_;
  std::string header_;  // the header row as the page was last told it
  std::vector<pc98::AudioSource*> sources_;
  AudioMixer mixer_;
  bool soundGoing_ = false;  // blocks go to the page (else it was told the sound stopped)
  std::vector<float> sound_ = std::vector<float>(2 * soundChunk);
  std::vector<uint8_t> rgba_ = std::vector<uint8_t>(640 * 400 * 4);
  std::vector<uint8_t> midi_;  // bytes of one moment not yet sent
  pc98::Time midiWhen_ = 0;
};

}  // namespace host::web
