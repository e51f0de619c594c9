#include "host/sdl/window.hpp"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "host/common/complain.hpp"
#include "host/common/font_file.hpp"
#include "host/common/machine_setup.hpp"
#include "host/common/program_icon.hpp"
#include "host/common/recovery.hpp"
#include "host/common/songs_folder.hpp"
#include "host/common/stop_signals.hpp"
#include "host/sdl/display.hpp"
#include "host/sdl/events.hpp"
#include "host/sdl/frame_clock.hpp"
#include "host/sdl/screen_changes.hpp"
#include "host/sdl/sound_output.hpp"
#include "host/sdl/window_title.hpp"
#include "machine/machine.hpp"
#include "machine/screen/screen.hpp"

namespace host {

namespace {

constexpr pc98::Time escapeInterval = pc98::milliseconds(100);
constexpr pc98::Time giveUpAfterClose = pc98::milliseconds(2000);
// Events are taken from the display connection at most this often while
// the program polls without pause; a poll that waits takes them at once.
constexpr pc98::Time collectInterval = pc98::milliseconds(1);

// With TAVRI_WINDOW_TRACE=FILE, a line for each thing worth timing:
// "MICROSECONDS WHAT", on the wall clock so that a script can set the lines
// against its own clock (scripts/window-bench.sh). WHAT is "frame on" or
// "frame off" for a frame presented (the graphics display on or off) and
// "input N" for N mouse or key events handed to the machine.
class Trace {
 public:
  Trace() {
    if (const char* path = std::getenv("TAVRI_WINDOW_TRACE")) file_ = std::fopen(path, "w");
  }
  ~Trace() {
    if (file_) std::fclose(file_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void note(const char* what, int count = -1) {
    if (!file_) return;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    if (count >= 0) {
      std::fprintf(file_, "%lld %s %d\n", (long long)us, what, count);
    } else {
      std::fprintf(file_, "%lld %s\n", (long long)us, what);
    }
    std::fflush(file_);
  }
  bool on() const { return file_ != nullptr; }

 private:
  FILE* file_ = nullptr;
};

class WindowHost : public pc98::MachineHost {
 public:
  WindowHost(Display& display, SoundOutput& sound, const pc98::Font& font, Trace& trace,
             SongRecovery* recovery)
      : display_(display),
        sound_(sound),
        font_(font),
        trace_(trace),
        recovery_(recovery),
        frames_(display.refreshRate()) {
    events_.setScreen(display.screenRect());
  }

  void poll(pc98::Machine& machine, pc98::Time now) override {
    if (now - lastCollect_ >= collectInterval) {
      lastCollect_ = now;
      events_.collect();
    }
    WindowRequests requests;
    {
      pc98::Machine::Hold hold(machine);  // the machine once for all the input
      requests = events_.deliver(machine);
      if (setup_ && setup_->deliverMidiInput()) ++requests.inputs;
    }
    if (requests.inputs) {
      inputHandedOver_ = true;
      frames_.inputCame(now);
      if (trace_.on()) trace_.note("input", requests.inputs);
    }
    handle(requests);
    if (stopSignal() != 0 && closedAt_ < 0) close();
    if (closedAt_ >= 0) endAfterClose(machine, now);
    if (frames_.due(now)) {
      // Only calls that may change the screen make it worth comparing.
      const uint64_t shownChanges = machine.shownChanges();
      const bool changed = (shownChanges != lookedAtChanges_ && changes_.check(machine)) || redraw_;
      lookedAtChanges_ = shownChanges;
      if (changed) {
        machine.renderScreen(font_, frame_, true);
        display_.present(&frame_);
        redraw_ = false;
        if (trace_.on()) trace_.note(machine.graphics().displayOn ? "frame on" : "frame off");
      }
      frames_.looked(now, changed);
    }
    sound_.poll(now);
    if (recovery_) recovery_->poll(now);
  }

  // Waits for an event, but when the program may have drawn since the last
  // frame, not past the next one: what it drew is shown on time. Otherwise
  // the whole wait the machine allows (up to a sleeping poll's half second).
  void idle(pc98::Time duration) override {
    // Input handed over at this poll is new to the program even when the
    // poll was for something else (a key test that got a mouse release):
    // it sees it at its next poll, without a wait.
    if (inputHandedOver_) {
      inputHandedOver_ = false;
      return;
    }
    if (machine_->shownChanges() != lookedAtChanges_ || redraw_) {
      const pc98::Time untilFrame = frames_.next() - machine_->clockNow();
      if (untilFrame <= 0) return;
      duration = std::min(duration, untilFrame);
    }
    events_.wait(duration, *machine_);
  }

  void terminalText(std::string_view utf8) override {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }

  void attach(pc98::Machine& machine) {
    machine_ = &machine;
    machine.setHost(this);
  }

  // The MIDI keyboard's bytes, handed over at the polls; their coming ends
  // a wait, as an SDL event's does.
  void takeMidiFrom(MachineSetup& setup) {
    setup_ = &setup;
    setup.midiInput().setWake([] {
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    });
  }

 private:
  void handle(const WindowRequests& r) {
    if (r.toggleFullScreen) display_.toggleFullScreen();
    if (r.toggleFullScreen || r.redraw) {
      events_.setScreen(display_.screenRect());
      redraw_ = true;
    }
    if (r.close && closedAt_ < 0) close();
  }

  // The window closed, or a signal asking the run to end.
  void close() {
    closedAt_ = machine_->clockNow();
    nextEscape_ = closedAt_;
    display_.hide();
  }

  // After the window was closed: a lone ESC whenever the keyboard is
  // empty, every 100 ms, until the program ends or the time is up.
  void endAfterClose(pc98::Machine& machine, pc98::Time now) {
    if (now - closedAt_ >= giveUpAfterClose) {
      complain("the program did not end after the window was closed");
      throw pc98::RunEnded{exitGaveUp};
    }
    if (now >= nextEscape_ && !machine.keyboard().pending()) {
      machine.typeKeys("\x1b");
      nextEscape_ = now + escapeInterval;
    }
  }

  Display& display_;
  SoundOutput& sound_;
  const pc98::Font& font_;
  Trace& trace_;
  SongRecovery* recovery_;  // nullptr: the run keeps no copy of its song
  pc98::Machine* machine_ = nullptr;
  MachineSetup* setup_ = nullptr;  // the MIDI keyboard's bytes; none: no keyboard
  InputEvents events_;
  FrameClock frames_;
  ScreenChanges changes_;
  pc98::Frame frame_;
  bool redraw_ = true;
  uint64_t lookedAtChanges_ = UINT64_MAX;  // Machine::shownChanges at the last look
  bool inputHandedOver_ = false;           // since the last wait
  pc98::Time lastCollect_ = 0;             // ns
  pc98::Time closedAt_ = -1;               // ns: when the window was closed, -1 while open
  pc98::Time nextEscape_ = 0;              // ns
};

// The title as the program's song copies come: set again only when it
// changes (window_title.hpp).
class TitleKeeper {
 public:
  TitleKeeper(Display& display, std::string where, std::string shown)
      : display_(display), where_(std::move(where)), shown_(std::move(shown)) {}

  void songCopied(const pc98::SongCopy& copy) {
    const std::string title = windowTitle(copy.name, copy.unsaved, where_);
    if (title == shown_) return;
    shown_ = title;
    display_.setTitle(title);
  }

 private:
  Display& display_;
  std::string where_;  // the songs folder or the disk image, as shown
  std::string shown_;  // the title the window has
};

// The icon from the glyph sheet the program will draw with: the songs
// folder's, else the data folders'. None without a sheet.
void setWindowIcon(Display& display, const HostOptions& options,
                   const MachinePlacement& placement) {
  std::vector<std::string> folders{placement.folder};
  if (!placement.startFolder.empty()) folders.push_back(placement.startFolder);
  for (const std::string& f : dataFolders(options)) folders.push_back(f);
  const std::vector<uint8_t> sheet = readGlyphSheet(folders);
  if (sheet.empty()) return;
  display.setIcon(drawProgramIcon(sheet, iconBaseSize), iconBaseSize);
}

// SDL's video drivers that open windows nobody sees.
constexpr const char* HiddenVideoDrivers[] = {"offscreen", "dummy", "evdev"};

}  // namespace

WindowVideo::WindowVideo() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  // Without a display server to talk to, SDL would fall back to a driver
  // that draws into memory: the editor would run unseen until killed. A
  // driver asked for by name (kmsdrm on a console) is SDL's to try.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    error_ =
        "the window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "without one, run tavri --headless --script=FILE";
    return;
  }
  // The editor is no game: the desktop may still blank the screen.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A 640 x 400 picture needs no graphics card: drawing it through the
  // window's own framebuffer starts at once, where a GL context costs a
  // tenth of a second and more (SDL_RENDER_DRIVER still chooses).
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SIGINT and SIGTERM are the run's own (stop_signals.hpp), with SIGHUP.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("the window needs a display (") + SDL_GetError() +
             "); without one, run tavri --headless --script=FILE";
    return;
  }
  initialised_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  for (const char* hidden : HiddenVideoDrivers) {
    if (!driver || std::strcmp(driver, hidden) != 0) continue;
    // SDL fell back to it when no display answered, or was told to use it.
    std::string why = std::string("SDL's video driver '") + driver + "' shows nothing";
    if (!set("SDL_VIDEODRIVER")) {
      why = "no display answers";
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (set(name)) why += std::string(" at ") + name + "=" + std::getenv(name);
      }
    }
    error_ =
        "the window needs a display (" + why + "); without one, run tavri --headless --script=FILE";
  }
}

WindowVideo::~WindowVideo() {
  if (initialised_) SDL_Quit();
}

int runWindow(WindowVideo& video, const HostOptions& options, const Program& program,
              const MachinePlacement& placement) {
  if (!video.ok()) {
    complain(video.error());
    return exitBadInput;
  }
  Trace trace;
  // The font is read while the window opens.
  auto font = std::async(std::launch::async, [] { return &textFont(); });

  // A song kept when the editor last ended unsaved is told of first, on
  // the terminal and in the window's title.
  std::optional<SongRecovery> recovery;
  RecoveryNotice notice;
  if (options.keepsRecovery()) {
    recovery.emplace(recoveryFolder());
    notice = recoveryNotice(recoveredSinceLastTold(recoveryFolder()));
    std::fputs(notice.line.c_str(), stdout);
    std::fflush(stdout);
  }
  Display display;
  std::string error;
  // The new song at first (a song named on the command line follows once
  // loaded); a kept song told of stays in the title until the song changes.
  const char* home = std::getenv("HOME");
  const std::string where = songsPlaceForTitle(options, placement, home ? home : "");
  const std::string title = notice.title.empty() ? windowTitle("", false, where) : notice.title;
  if (!display.open(title.c_str(), options.scale, error)) {
    complain(error);
    return exitBadInput;
  }
  setWindowIcon(display, options, placement);
  const pc98::Frame black;
  display.present(&black);  // until the program's screen comes
  trace.note("frame off");
  SDL_StartTextInput();

  catchStopSignals();  // before the outputs open: a FIFO may hold the run up there
  MachineSetup setup;
  SoundOutput sound;
  setup.offerAlsaMidiIn();
  if (!setup.open(options, true, error, placement) ||
      !sound.start(setup.machine(), setup.audioSources(), options.wav, error, options.audio)) {
    complain(error);
    return exitBadInput;
  }
  pc98::Machine& machine = setup.machine();
  WindowHost host(display, sound, *font.get(), trace, recovery ? &*recovery : nullptr);
  host.attach(machine);
  host.takeMidiFrom(setup);
  TitleKeeper titleKeeper(display, where, title);
  machine.setSongKeeper([&](const pc98::SongCopy& copy) {
    titleKeeper.songCopied(copy);
    if (recovery) recovery->songCopied(copy);
  });

  int status = runProgram(machine, program, options.programArguments);
  if (recovery) status = recovery->runEndedWith(status);
  machine.setHost(nullptr);
  machine.setSongKeeper(nullptr);
  const bool soundOk = sound.stop(error);
  if (!soundOk || !setup.close(error)) {
    complain(error);
    return exitBadInput;
  }
  return runExitStatus(status);
}

}  // namespace host
