// A Play of the session's song on its machine, recorded: the editor's own
// Play command (pass 1, compilation without the editor's limits, the
// device's playback under the timer interrupt) with the start prompt
// clicked at a fixed moment, exactly as a headless run whose script says
//
//   wait 500
//   down left
//   wait 50
//   up left
//
// after the song has been loaded. The sound of the run is mixed as it
// goes, and handed on from the first group's frame until it has been
// silent for 100 ms after the playback (at most 10 s after it); the
// YM2203's register writes are kept with their moments.
#pragma once

#include <functional>
#include <vector>

#include "host/common/audio_mixer.hpp"
#include "machine/machine_host.hpp"
#include "machine/midi.hpp"
#include "tools/export/progress.hpp"
#include "tools/export/song_session.hpp"

namespace songtools {

constexpr pc98::Time exportStartPress = pc98::milliseconds(500);
constexpr pc98::Time exportStartRelease = exportStartPress + pc98::milliseconds(50);
// After the playback the sound is looked at every 10 ms until it has been
// silent for 100 ms, for 10 s at most.
constexpr pc98::Time exportTailStep = pc98::milliseconds(10);
constexpr int64_t exportSilenceFrames = 48'000 / 10;
constexpr pc98::Time exportTailLimit = pc98::milliseconds(10'000);

struct FmRegisterWrite {
  pc98::Time when = 0;  // ns of machine time
  uint8_t reg = 0;
  int16_t value = 0;  // < 0: the address written alone (prescaler select)
};

class PlayRecorder : public pc98::MachineHost, public pc98::MidiOut {
 public:
  // Interleaved stereo 48 kHz frames; false stops the recording.
  using FrameSink = std::function<bool(const float* frames, int count)>;

  // Without `sound` nothing is mixed (the sink gets no frames) and the run
  // ends with the playback; the caller finds the end of the sound itself
  // (runUntil, the moments below).
  PlayRecorder(SongSession& session, const PlayPlan& plan, Progress& progress, bool sound = true);
  ~PlayRecorder() override;

  // false with a message when the playback did not run to its end.
  bool run(const FrameSink& sink, std::string& error);

  pc98::Time firstGroup() const { return firstGroup_; }  // moment of the first group's output
  int64_t framesDelivered() const { return delivered_; }
  int64_t firstFrame() const { return cutFrame_; }         // the frame of the first group
  pc98::Time playbackEnd() const { return playbackEnd_; }  // when the Play command returned
  // Lets the machine's time run on to t after the playback (the writes it
  // makes meanwhile are kept).
  void runUntil(pc98::Time t);
  const std::vector<FmRegisterWrite>& fmWrites() const { return fmWrites_; }

  // pc98::MachineHost
  void poll(pc98::Machine& machine, pc98::Time now) override;
  pc98::Time nextDeadline() const override;
  // pc98::MidiOut: the bytes of the MIDI devices
  void midiByte(pc98::Time when, uint8_t byte) override;

 private:
  void output(pc98::Time when);
  bool mixBefore(pc98::Time t, int chunk);
  bool deliver(const float* frames, int count);

  SongSession& session_;
  Progress& progress_;
  host::AudioMixer mixer_;
  const FrameSink* sink_ = nullptr;
  pc98::Time giveUpAt_ = 0;     // the playback has not ended by then: something waits
  int pressStage_ = 0;          // 0 before the press, 1 pressed, 2 released
  pc98::Time firstGroup_ = -1;  // -1 until something is put out after the press
  int64_t cutFrame_ = -1;       // first frame handed on
  int64_t delivered_ = 0;
  int64_t silentFrames_ = 0;  // delivered frames since the last audible one
  uint32_t groups_ = 0;
  bool sinkFailed_ = false;
  bool sound_ = true;
  pc98::FmWriteSink* soundSink_ = nullptr;  // the chip's sound model, given back at the end
  pc98::Time playbackEnd_ = 0;
  std::vector<FmRegisterWrite> fmWrites_;
  std::vector<float> buffer_;
};

}  // namespace songtools
