#include "host/headless/runner.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/audio_mixer.hpp"
#include "host/common/complain.hpp"
#include "host/common/font_file.hpp"
#include "host/common/machine_setup.hpp"
#include "host/common/png_writer.hpp"
#include "host/common/recovery.hpp"
#include "host/common/stop_signals.hpp"
#include "host/common/wav_writer.hpp"
#include "host/headless/script.hpp"
#include "machine/screen/screen.hpp"

namespace host {

namespace {

constexpr pc98::Time escapeInterval = pc98::milliseconds(100);
constexpr pc98::Time giveUpAfter = pc98::milliseconds(10'000);
constexpr int audioChunk = 4800;  // frames mixed at a time

// The sound of the run, mixed up to the machine's time as it goes.
class SoundRecorder {
 public:
  bool open(const std::string& path, const std::vector<pc98::AudioSource*>& sources,
            std::string& error) {
    if (path.empty()) return true;
    for (pc98::AudioSource* s : sources) mixer_.add(s);
    return wav_.open(path, error);
  }
  // Mixes the frames before t, in chunks once enough have come due.
  void catchUp(pc98::Time t, bool all = false) {
    if (!wav_.isOpen()) return;
    const int64_t due = AudioMixer::framesBefore(t);
    // With 12,000 frames due and none mixed, two chunks of 4800 are taken and 2400 stay for a
    // later call; with all set, those 2400 are mixed as well. Without all, frames below a full
    // chunk would be missing from the end of the WAV.
    while (due - mixer_.position() >= (all ? 1 : audioChunk)) {
      const int frames = int(std::min<int64_t>(audioChunk, due - mixer_.position()));
      mixer_.mix(frames, buffer_);
      wav_.write(buffer_, frames);
    }
  }
  bool close(std::string& error) { return wav_.close(error); }

 private:
  AudioMixer mixer_;
  WavWriter wav_;
  float buffer_[2 * audioChunk];
};

class HeadlessHost : public pc98::MachineHost {
 public:
  HeadlessHost(std::vector<ScriptStep> steps, SoundRecorder& sound, SongRecovery* recovery,
               MachineSetup& setup)
      : steps_(std::move(steps)), sound_(sound), recovery_(recovery), setup_(setup) {}

  void poll(pc98::Machine& machine, pc98::Time now) override {
    if (stopSignal() != 0 && !stopped_) {
      // A signal ends the run as the end of the script does, now: the rest
      // of the script is dropped and the program keyed out of its loop.
      stopped_ = true;
      steps_.resize(next_);
      stepTime_ = now;
      nextEscape_ = now;
    }
    runSteps(machine, now);
    setup_.deliverMidiInput();  // an ALSA input's (--midi-in)
    sound_.catchUp(now);
    if (recovery_) recovery_->poll(now);
    if (next_ < steps_.size()) return;
    if (now >= stepTime_ + giveUpAfter) {
      complain("the program did not end within 10 s after the script");
      throw pc98::RunEnded{exitGaveUp};
    }
    while (nextEscape_ <= now) {
      machine.typeKeys("\x1b");
      nextEscape_ += escapeInterval;
    }
  }

  // The next moment at which poll has something to do: the pending step, or after the script the
  // next ESC or the time to give up, whichever is earlier.
  pc98::Time nextDeadline() const override {
    if (next_ < steps_.size()) return stepTime_;
    return std::min(nextEscape_, stepTime_ + giveUpAfter);
  }

  void terminalText(std::string_view utf8) override {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }

  // After the program: the steps left, time moving on without it.
  void finish(pc98::Machine& machine) {
    while (next_ < steps_.size() && stopSignal() == 0) {
      machine.runUntil(stepTime_);
      runSteps(machine, stepTime_);
    }
    sound_.catchUp(machine.now(), true);
  }

 private:
  void runSteps(pc98::Machine& machine, pc98::Time now) {
    // Steps without a wait between them run in the same call. After "wait 100" stepTime_ is 100 ms
    // ahead and the loop stops until a poll reaches it.
    while (next_ < steps_.size() && stepTime_ <= now) {
      const ScriptStep& s = steps_[next_++];
      run(machine, s);
      // A wait at the end of the script has moved stepTime_ on by now, so the first ESC comes
      // after it.
      if (next_ == steps_.size()) nextEscape_ = stepTime_;
    }
  }

  void run(pc98::Machine& machine, const ScriptStep& s) {
    std::string error;
    switch (s.kind) {
      case ScriptStep::Move:
        machine.moveMouse(s.x, s.y);
        break;
      case ScriptStep::Press:
        machine.pressMouse(s.button, true);
        break;
      case ScriptStep::Release:
        machine.pressMouse(s.button, false);
        break;
      case ScriptStep::Wait:
        stepTime_ += pc98::milliseconds(s.milliseconds);
        break;
      case ScriptStep::Keys:
        machine.typeKeys(s.bytes);
        break;
      case ScriptStep::MidiIn:
        machine.receiveMidi(s.bytes);
        break;
      case ScriptStep::Screenshot: {
        pc98::IndexedFrame frame;
        machine.renderScreen(textFont(), frame, s.pointer);
        if (!writePng(s.file, frame, error)) fail(s, error);
        break;
      }
      case ScriptStep::Text: {
        std::ofstream out(s.file, std::ios::binary);
        out << machine.textRows();
        out.close();
        if (!out) fail(s, "cannot write " + s.file);
        break;
      }
    }
  }

  [[noreturn]] void fail(const ScriptStep& s, const std::string& error) {
    complain("script line " + std::to_string(s.line) + ": " + error);
    throw pc98::RunEnded{exitBadInput};
  }

  std::vector<ScriptStep> steps_;
  SoundRecorder& sound_;
  SongRecovery* recovery_;  // nullptr: the run keeps no copy of its song
  MachineSetup& setup_;
  size_t next_ = 0;
  bool stopped_ = false;       // a signal asked the run to end
  pc98::Time stepTime_ = 0;    // the moment of steps_[next_]; after the last, the script's end
  pc98::Time nextEscape_ = 0;  // after the script: the next lone ESC
};

// An empty path is no error: the run has no steps and ESC is keyed from the first poll.
bool readScript(const std::string& path, std::vector<ScriptStep>& steps) {
  if (path.empty()) return true;
  std::ifstream in(path, std::ios::binary);
  std::error_code folder;
  // Opening a folder for reading can succeed, so it is asked for separately; the error code form
  // does not throw when the path is missing.
  if (!in || std::filesystem::is_directory(path, folder)) {
    complain("cannot read the script " + path + (in ? ": it is a folder" : ""));
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    complain("cannot read the script " + path);
    return false;
  }
  std::string error;
  if (!parseScript(text.str(), steps, error)) {
    complain(path + ": " + error);
    return false;
  }
  return true;
}

}  // namespace

int runHeadless(const HostOptions& options, const Program& program,
                const MachinePlacement& placement) {
  std::vector<ScriptStep> steps;
  if (!readScript(options.script, steps)) return exitBadInput;
  catchStopSignals();  // before the outputs open: a FIFO may hold the run up there

  MachineSetup setup;
  SoundRecorder sound;
  std::string error;
  // A script that plays a MIDI keyboard has the keyboard's input board.
  for (const ScriptStep& s : steps) {
    if (s.kind == ScriptStep::MidiIn) setup.takeMidiFromHost();
  }
  if (!setup.open(options, false, error, placement) ||
      !sound.open(options.wav, setup.audioSources(), error)) {
    complain(error);
    return exitBadInput;
  }
  pc98::Machine& machine = setup.machine();
  std::optional<SongRecovery> recovery;
  if (options.keepsRecovery()) {
    recovery.emplace(recoveryFolder());
    std::fputs(recoveryNotice(recoveredSinceLastTold(recoveryFolder())).line.c_str(), stdout);
    machine.setSongKeeper([&](const pc98::SongCopy& copy) { recovery->songCopied(copy); });
  }
  HeadlessHost host(std::move(steps), sound, recovery ? &*recovery : nullptr, setup);
  machine.setHost(&host);

  int status =
      runProgram(machine, program, options.programArguments, [&] { host.finish(machine); });
  if (recovery) status = recovery->runEndedWith(status);
  machine.setHost(nullptr);
  machine.setSongKeeper(nullptr);
  if (!sound.close(error) || !setup.close(error)) {
    complain(error);
    return exitBadInput;
  }
  return runExitStatus(status);
}

}  // namespace host
