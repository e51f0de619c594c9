/*
 * Plays MIDI bytes through FluidSynth in step with the machine's audio frames. midiByte() parses
 * bytes and queues whole messages by frame; mix() takes them off the queue, applies them and
 * renders the stretches between. The mutex covers the parser and the queue, while after start()
 * the synthesizer itself is touched from mix() alone. start() has to succeed before sound can come
 * out.
 */
#include "host/midi/synth_sink.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <filesystem>

namespace host {

namespace {

// The synthesizer's own chatter (informational and debug lines) stays
// quiet; its warnings and errors still reach standard error.
void quietLogs() {
  static bool done = false;
  if (done) return;
  done = true;
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

// Rounds down to the frame that contains the moment.
int64_t frameOf(pc98::Time t) { return t * pc98::audioRate / pc98::nanosecondsPerSecond; }

}  // namespace

SynthSink::SynthSink() = default;

SynthSink::~SynthSink() {
  // The synthesizer goes first because it uses the settings. Either pointer may still be null if
  // start() failed early.
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

bool SynthSink::start(const std::string& soundFont, std::string& error) {
  quietLogs();
  std::error_code ec;
  // The error_code overload reports trouble as false instead of throwing.
  if (!std::filesystem::is_regular_file(soundFont, ec)) {
    error = "synth: no sound font " + soundFont;
    return false;
  }
  settings_ = new_fluid_settings();
  if (!settings_) {
    error = "synth: the synthesizer cannot start";
    return false;
  }
  fluid_settings_setnum(settings_, "synth.sample-rate", pc98::audioRate);
  fluid_settings_setint(settings_, "synth.cpu-cores", 1);
  // Turns off FluidSynth's own locking, so apply() and render() must stay on one thread at a time;
  // both are called from mix().
  fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
  // The default gain (0.2) leaves a GM piano at velocity 79 near -35 dBFS.
  fluid_settings_setnum(settings_, "synth.gain", 1.0);
  synth_ = new_fluid_synth(settings_);
  if (!synth_) {
    error = "synth: the synthesizer cannot start";
    return false;
  }
  if (fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
    error = "synth: cannot load the sound font " + soundFont;
    return false;
  }
  return true;
}

void SynthSink::midiByte(pc98::Time when, uint8_t byte) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!parser_.feed(byte)) return;
  const int64_t frame = frameOf(when);
  // Bytes come in time order from each device; keep the queue sorted all
  // the same, so a late byte never holds back earlier ones.
  auto at = pending_.end();
  while (at != pending_.begin() && std::prev(at)->frame > frame) --at;
  // Messages of the same frame keep their order of arrival, because the search steps back past
  // later frames only.
  pending_.insert(at, Timed{frame, parser_.message()});
}

void SynthSink::apply(const MidiMessage& m) {
  const int channel = m.status & 0x0F;
  switch (m.status & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth_, channel, m.data1);
      break;
    case 0x90:
      // A note-on with velocity 0 is a note-off in MIDI.
      if (m.data2 == 0) {
        fluid_synth_noteoff(synth_, channel, m.data1);
      } else {
        fluid_synth_noteon(synth_, channel, m.data1, m.data2);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth_, channel, m.data1, m.data2);
      break;
    case 0xB0:
      fluid_synth_cc(synth_, channel, m.data1, m.data2);
      break;
    case 0xC0:
      fluid_synth_program_change(synth_, channel, m.data1);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth_, channel, m.data1);
      break;
    case 0xE0:
      // The low seven bits come first: data 0 and 64 give 8192, the centre of the bend range.
      fluid_synth_pitch_bend(synth_, channel, m.data1 | m.data2 << 7);
      break;
    case 0xF0:
      if (m.status == 0xF0 && m.sysex.size() > 2) {
        // The synthesizer takes the message without its F0 and F7.
        fluid_synth_sysex(synth_, reinterpret_cast<const char*>(m.sysex.data() + 1),
                          int(m.sysex.size() - 2), nullptr, nullptr, nullptr, 0);
      } else if (m.status == 0xFF) {
        fluid_synth_system_reset(synth_);
      }
      break;
  }
}

// Adds interleaved stereo to what other sources have already put in out, which is why the
// synthesizer writes to buffers of its own first.
void SynthSink::render(int frames, float* out) {
  if (frames <= 0) return;
  left_.assign(size_t(frames), 0.0f);
  right_.assign(size_t(frames), 0.0f);
  fluid_synth_write_float(synth_, frames, left_.data(), 0, 1, right_.data(), 0, 1);
  for (int i = 0; i < frames; ++i) {
    out[2 * i] += left_[size_t(i)];
    out[2 * i + 1] += right_[size_t(i)];
  }
}

// Splits the block at each queued message. With first 1000, 256 frames and a message at 1100, it
// renders 100 frames, applies the message, then renders 156 frames starting at out + 200. A
// message at frame 1256 waits for the next call.
void SynthSink::mix(int64_t first, int frames, float* out) {
  if (!synth_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  int64_t at = first;
  const int64_t end = first + frames;
  for (;;) {
    // Messages due by `at` (late ones included) take effect now.
    while (!pending_.empty() && pending_.front().frame <= at) {
      const MidiMessage m = std::move(pending_.front().message);
      pending_.pop_front();
      apply(m);
    }
    const int64_t until = pending_.empty() ? end : std::min(end, pending_.front().frame);
    if (until > at) {
      // Rendering runs unlocked so that midiByte() need not wait for it. The queue may change
      // meanwhile, so the loop looks at its front again after relocking.
      lock.unlock();
      render(int(until - at), out + 2 * (at - first));
      lock.lock();
    }
    at = until;
    if (at >= end) break;
  }
}

}  // namespace host
