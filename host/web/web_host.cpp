/*
 * Drives the page from the machine's polls. Each poll delivers input and sends pending MIDI, then
 * compares the two clocks: a machine that is behind only gets a new deadline, one that has caught
 * up hands over sound and picture and waits in the browser. startMs_ and slipMs_ tie the clocks
 * together, and both pageTime and flushMidi must apply them alike.
 */
#include "host/web/web_host.hpp"

#include <algorithm>

#include "host/common/font_file.hpp"
#include "machine/machine.hpp"
#include "machine/screen/screen.hpp"

namespace host::web {

WebHost::WebHost(const std::vector<pc98::AudioSource*>& sources) : startMs_(pageNow()) {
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
    input_.push(e);
  }
  if (input_.deliver(machine) > 0) inputSinceFrame_ = true;
}

void WebHost::poll(pc98::Machine& machine, pc98::Time now) {
  takeInput(machine);
  flushMidi();
  const pc98::Time page = pageTime(now);
  if (now < page) {
    deadline_ = page;
    return;
  }
  // Caught up with the page's clock: show, hand over, and let the browser run.
  handOverSound(now);
  showFrame(machine, now);
  // At least 1 ms, so the browser gets a turn even when a frame is nearly due.
  const pc98::Time untilFrame = std::max<pc98::Time>(nextFrame_ - now, 1'000'000);
  pageWait(double(std::min(untilFrame, frameInterval)) / 1e6);
  takeInput(machine);
  // The deadline must lie beyond now even if the page's clock has not moved.
  deadline_ = std::max(pageTime(now), now + 1);
}

void WebHost::handOverSound(pc98::Time now) {
  const int64_t due = AudioMixer::framesBefore(now);
  // 5000 frames due go out as 2400, 2400 and 200.
  while (due > mixer_.position()) {
    const int frames = int(std::min<int64_t>(soundChunk, due - mixer_.position()));
    mixer_.mix(frames, sound_.data());
    pagePlaySound(sound_.data(), frames);
  }
}

void WebHost::showFrame(pc98::Machine& machine, pc98::Time now) {
  if (now < nextFrame_ && !inputSinceFrame_) return;
  nextFrame_ = now + frameInterval;
  inputSinceFrame_ = false;
  // The next frame time is already set, so an unchanged screen also waits a full interval before
  // the next check.
  if (!changes_.check(machine)) return;
  pc98::Frame frame;
  machine.renderScreen(textFont(), frame, true);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint32_t p = frame.pixels[i];
    rgba_[4 * i + 0] = uint8_t(p >> 16);
    rgba_[4 * i + 1] = uint8_t(p >> 8);
    rgba_[4 * i + 2] = uint8_t(p);
    rgba_[4 * i + 3] = 0xFF;
  }
  pageShowFrame(rgba_.data());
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
  handOverSound(machine.now());
  // Lifts the frame limit, so a last change is shown without waiting for the interval.
  nextFrame_ = 0;
  showFrame(machine, machine.now());
}

}  // namespace host::web
