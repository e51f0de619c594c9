#include "tools/export/play_recording.hpp"

#include <cmath>

#include "app/session.hpp"
#include "machine/ym2203/ym2203.hpp"

namespace songtools {

namespace {

constexpr int pollChunk = 4800;  // frames mixed at a time while the song plays
constexpr pc98::Time tailStep = exportTailStep;
constexpr int64_t silenceFrames = exportSilenceFrames;
constexpr pc98::Time tailLimit = exportTailLimit;
constexpr pc98::Time giveUpMargin = pc98::milliseconds(30'000);
// Below this a sample is 0 in the 16-bit file.
constexpr float audible = 0.5f / 32767.0f;

}  // namespace

PlayRecorder::PlayRecorder(SongSession& session, const PlayPlan& plan, Progress& progress,
                           bool sound)
    : session_(session), progress_(progress), sound_(sound), buffer_(2 * size_t(pollChunk)) {
  giveUpAt_ = exportStartRelease + plan.interrupts * plan.period + giveUpMargin;
  groups_ = plan.compiled.groupCount;
  if (sound_) {
    for (pc98::AudioSource* s : session_.setup().audioSources()) mixer_.add(s);
  }
  if (pc98::Ym2203* chip = session_.setup().fmChip()) {
    // Without the sound the sound model would only heap the writes up.
    // A dozen writes a group, about, and the voice: room for them at once
    // (pages never written are never touched).
    fmWrites_.reserve(size_t(groups_) * 16 + 1024);
    soundSink_ = chip->sink();
    if (!sound_) chip->setSink(nullptr);
    chip->setWriteHook([this](pc98::Time when, uint8_t reg, int value) {
      fmWrites_.push_back({when, reg, int16_t(value < 0 ? -1 : value)});
      output(when);
    });
  }
  session_.setup().observeMidi(this);
}

PlayRecorder::~PlayRecorder() {
  session_.machine().setHost(nullptr);
  if (pc98::Ym2203* chip = session_.setup().fmChip()) {
    chip->setWriteHook(nullptr);
    chip->setSink(soundSink_);
  }
  session_.setup().observeMidi(nullptr);
}

void PlayRecorder::midiByte(pc98::Time when, uint8_t) { output(when); }

// The start click comes before any group: the first thing put out after it
// is group 1, sent on the first timer interrupt of the playback.
void PlayRecorder::output(pc98::Time when) {
  if (firstGroup_ < 0 && pressStage_ > 0) {
    firstGroup_ = when;
    cutFrame_ = host::AudioMixer::framesBefore(when);
  }
}

void PlayRecorder::poll(pc98::Machine& machine, pc98::Time now) {
  if (pressStage_ == 0 && now >= exportStartPress) {
    machine.pressMouse(pc98::MouseLeft, true);
    pressStage_ = 1;
  }
  if (pressStage_ == 1 && now >= exportStartRelease) {
    machine.pressMouse(pc98::MouseLeft, false);
    pressStage_ = 2;
  }
  if (now >= giveUpAt_ || sinkFailed_) throw pc98::RunEnded{1};
  if (sound_) mixBefore(now, pollChunk);
  if (groups_ > 0) progress_.update(double(sessionGroupsSent()) / groups_);
}

pc98::Time PlayRecorder::nextDeadline() const {
  return pressStage_ == 0 ? exportStartPress : pressStage_ == 1 ? exportStartRelease : giveUpAt_;
}

bool PlayRecorder::deliver(const float* frames, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::fabs(frames[2 * i]) >= audible || std::fabs(frames[2 * i + 1]) >= audible) {
      silentFrames_ = 0;
    } else {
      ++silentFrames_;
    }
  }
  delivered_ += count;
  if (*sink_ && !(*sink_)(frames, count)) sinkFailed_ = true;
  return !sinkFailed_;
}

// Mixes the frames before t once at least `chunk` are due; those before
// the first group's frame are dropped.
bool PlayRecorder::mixBefore(pc98::Time t, int chunk) {
  const int64_t due = host::AudioMixer::framesBefore(t);
  while (due - mixer_.position() >= chunk && !sinkFailed_) {
    const int64_t start = mixer_.position();
    const int frames = int(std::min<int64_t>(pollChunk, due - start));
    mixer_.mix(frames, buffer_.data());
    if (cutFrame_ < 0 || start + frames <= cutFrame_) continue;
    const int skip = int(std::max<int64_t>(0, cutFrame_ - start));
    deliver(buffer_.data() + 2 * skip, frames - skip);
  }
  return !sinkFailed_;
}

void PlayRecorder::runUntil(pc98::Time t) { session_.machine().runUntil(t); }

bool PlayRecorder::run(const FrameSink& sink, std::string& error) {
  sink_ = &sink;
  pc98::Machine& machine = session_.machine();
  machine.setHost(this);
  try {
    sessionPlay(compileUnlimited);
  } catch (const pc98::RunEnded&) {
    machine.setHost(nullptr);
    error = sinkFailed_ ? "cannot write the output" : "the playback did not end";
    return false;
  }
  machine.setHost(nullptr);
  if (firstGroup_ < 0) {
    error = "the playback sent nothing";
    return false;
  }
  playbackEnd_ = machine.now();
  if (!sound_) {
    progress_.update(1.0);
    return true;
  }
  // The notes ring on after the last key-off: the recording goes on until
  // the sound has died away.
  const pc98::Time end = machine.now();
  for (pc98::Time t = end; t < end + tailLimit;) {
    t += tailStep;
    machine.runUntil(t);
    if (!mixBefore(t, 1)) break;
    if (silentFrames_ >= silenceFrames) break;
  }
  progress_.update(1.0);
  if (sinkFailed_) {
    error = "cannot write the output";
    return false;
  }
  return true;
}

}  // namespace songtools
