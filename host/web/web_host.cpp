#include "host/web/web_host.hpp"

#include <algorithm>
#include <cstdio>

#include "host/common/font_file.hpp"
#include "machine/machine.hpp"
#include "machine/screen/screen.hpp"

namespace host::web {

namespace {

// The text font: the build's cache of its glyphs, which the page carries
// in place of the font itself (reading the cache costs a fraction of
// parsing the font).
const pc98::Font& pageFont() {
  static const pc98::Font font = [] {
    pc98::Font f;
    if (!readFontCacheAlone(pageFontPath, f)) {
      std::fprintf(stderr, "tavri: cannot read the font %s: text is not drawn\n", pageFontPath);
    }
    return f;
  }();
  return font;
}

}  // namespace

WebHost::WebHost(const std::vector<pc98::AudioSource*>& sources)
    : startMs_(pageNow()), sources_(sources) {
  for (pc98::AudioSource* s : sources) mixer_.add(s);
}

// With now at 1.0 s and the page at 1.5 s, the slip grows by 300 ms and the result is 1.2 s; later
// calls subtract that slip too.
pc98::Time WebHost::pageTime(pc98::Time now) {
  pc98::Time t = pc98::Time((pageNow() - startMs_ - slipMs_) * 1e6);
  if (t - now > mostBehind) {
    slipMs_ += double(t - now - mostBehind) / 1e6;
    t = now + mostBehind;
  }
  return t;
}

void WebHost::takeInput(pc98::Machine& machine) {
  for (PageEvent e = pageNextEvent(false); e.kind != PageEventNone; e = pageNextEvent(false)) {
    if (e.kind == PageEventDisk) {
      disk_.ask(e);
    } else {
      input_.push(e);
    }
  }
  if (input_.deliver(machine) > 0) {
    inputSinceFrame_ = true;
    lastInput_ = machine.now();
  }
}

void WebHost::poll(pc98::Machine& machine, pc98::Time now) {
  takeInput(machine);
  flushMidi();
  // A disk is changed only while the program waits for input, never in
  // the middle of what it does with its files.
  if (machine.waitsForInputOnly()) disk_.poll(machine);
  const pc98::Time page = pageTime(now);
  if (now < page) {
    deadline_ = page;
    return;
  }
  // Caught up with the page's clock: show, hand over, and let the browser run.
  handOverSound(machine, now);
  showFrame(machine, now);
  waitInPage(machine, now);
  takeInput(machine);
  deadline_ = std::max(pageTime(now), now + 1);
}

// Until the next refresh while the screen may still change or sound plays;
// for input alone, with the machine's clock standing, while only input can
// change anything and nothing is left to show, to sound or to take (input
// the program has not taken yet: a key in the keyboard's queue, a move it
// has not read the mouse for, a disk asked for). Always a wait: the page
// runs only while the program waits.
void WebHost::waitInPage(pc98::Machine& machine, pc98::Time now) {
  const bool shownAll = machine.shownChanges() == lookedAtChanges_;
  const bool inputTaken = !input_.pending() && !disk_.pending() && now - lastInput_ >= inputSettles;
  if (shownAll && inputTaken && !soundGoing_ && machine.waitsForInputOnly()) {
    const double before = pageNow();
    pageWait(-1);
    slipMs_ += pageNow() - before;
    return;
  }
  const pc98::Time untilFrame = std::max<pc98::Time>(nextFrame_ - now, 1'000'000);
  pageWait(double(std::min(untilFrame, frameInterval)) / 1e6);
}

bool WebHost::soundQuiet() const {
  return std::all_of(sources_.begin(), sources_.end(),
                     [](const pc98::AudioSource* s) { return s->quiet(); });
}

// Every frame is mixed, in order; the page gets them while something
// sounds or the program may make it sound at any moment (a playback, an
// audition), and none while it is idle and quiet.
void WebHost::handOverSound(pc98::Machine& machine, pc98::Time now) {
  const bool going = !(soundQuiet() && machine.waitsForInputOnly());
  if (soundGoing_ && !going) pageSoundStopped();
  soundGoing_ = going;
  const int64_t due = AudioMixer::framesBefore(now);
  while (due > mixer_.position()) {
    const int frames = int(std::min<int64_t>(soundChunk, due - mixer_.position()));
    mixer_.mix(frames, sound_.data());
    if (going) pagePlaySound(sound_.data(), frames);
  }
}

// At most once a refresh, at once after input; looked at only when a call
// that may change the screen came since the last look.
void WebHost::showFrame(pc98::Machine& machine, pc98::Time now) {
  if (now < nextFrame_ && !inputSinceFrame_) return;
  const uint64_t shownChanges = machine.shownChanges();
  if (shownChanges == lookedAtChanges_) return;
  lookedAtChanges_ = shownChanges;
  nextFrame_ = now + frameInterval;
  inputSinceFrame_ = false;
  if (!changes_.check(machine)) return;
  pc98::Frame frame;
  machine.renderScreen(pageFont(), frame, true);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint32_t p = frame.pixels[i];
    rgba_[4 * i + 0] = uint8_t(p >> 16);
    rgba_[4 * i + 1] = uint8_t(p >> 8);
    rgba_[4 * i + 2] = uint8_t(p);
    rgba_[4 * i + 3] = 0xFF;
  }
  pageShowFrame(rgba_.data());
  showHeader(machine);
}

// The header row as text (the song's name, the page on view), for the
// canvas's text alternative; told when it changed.
void WebHost::showHeader(const pc98::Machine& machine) {
  const std::string rows = machine.textRows();
  const std::string first = rows.substr(0, rows.find('\n'));
  if (first == header_) return;
  header_ = first;
  pageShowHeader(header_.c_str());
}

void WebHost::midiByte(pc98::Time when, uint8_t byte) {
  // A batch carries a single time, so bytes of another moment send the earlier ones first.
  if (!midi_.empty() && when != midiWhen_) flushMidi();
  midiWhen_ = when;
  midi_.push_back(byte);
}

void WebHost::flushMidi() {
  if (midi_.empty()) return;
  pageSendMidi(startMs_ + slipMs_ + double(midiWhen_) / 1e6 + midiLatencyMs, midi_.data(),
               int(midi_.size()));
  midi_.clear();
}

void WebHost::finish(pc98::Machine& machine) {
  flushMidi();
  handOverSound(machine, machine.now());
  nextFrame_ = 0;
  showFrame(machine, machine.now());
}

}  // namespace host::web
