// The run's sound on the computer's sound device: every source of the
// machine (the FM model, the built-in synthesizer) mixed into one 48 kHz
// stereo stream that the device's callback pulls, kept on machine time by
// AudioPacing (frame n heard at n / 48000 s plus a fixed latency).
//
// The device opens on a thread of its own while the program starts (a
// sound server may take a tenth of a second to answer, or to fail).
// When no device opens, that is said once on standard error and the run is
// silent with its timing unchanged: the sources are still mixed along at
// the program's polls and the frames dropped, as the sources keep what
// they are given until it has been mixed. A --wav file gets the mixed
// frames either way.
//
// While every source has been quiet for a second the device is closed
// (its thread would wake for every block of silence) and the run goes on
// as a silent one; it opens again, on the opener thread, as soon as a
// source has something to sound.
#pragma once

#include <SDL2/SDL_audio.h>
#include <SDL2/SDL_thread.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/common/audio_mixer.hpp"
#include "host/common/wav_writer.hpp"
#include "host/sdl/audio_pacing.hpp"
#include "machine/audio.hpp"

namespace pc98 {
class Machine;
}

namespace host {

class SoundOutput {
 public:
  SoundOutput() = default;
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Starts the sound. false with a message only when the WAV file cannot
  // be written; a missing device is no failure.
  // `deviceName` chooses the output by the name --list-devices shows
  // ("" = the default one).
  bool start(const pc98::Machine& machine, const std::vector<pc98::AudioSource*>& sources,
             const std::string& wavPath, std::string& error, const std::string& deviceName = "");
  // At the program's polls, on the program's thread.
  void poll(pc98::Time now);
  // Stops the device and finishes the WAV file; false with a message when
  // it could not be written.
  bool stop(std::string& error);

  // The device is open and plays (after the opening has finished).
  bool playing() const { return opened_ == DeviceOpen; }

 private:
  enum DeviceState { DeviceOpening, DeviceOpen, DeviceNone, DeviceResting };
  void startOpening();
  void openDevice();
  void closeDevice();
  bool sourcesQuiet() const;
  void finishOpening();
  static void SDLCALL callback(void* self, Uint8* stream, int len);
  void fill(float* out, int frames);
  void mix(int frames, float* out);
  void mixAndDrop(int64_t frames);
  void writeCaptured();

  const pc98::Machine* machine_ = nullptr;
  std::string deviceName_;        // "" = the default output
  SDL_AudioDeviceID device_ = 0;  // set by the opener
  SDL_Thread* opener_ = nullptr;  // an SDL thread, so that SDL's own per-thread data goes with it
  std::atomic<int> opening_{DeviceNone};  // DeviceState; DeviceOpening while the opener runs
  int opened_ = DeviceNone;               // DeviceState as the program's thread last saw it
  AudioMixer mixer_;                      // the audio thread's while the device runs
  AudioPacing pacing_;                    // the audio thread's
  std::vector<float> block_;              // scratch for one callback's mix
  std::vector<float> dropped_;            // scratch for frames mixed and dropped
  pc98::Time lastDrain_ = 0;              // ns: when the silent run last mixed along
  pc98::Time quietSince_ = -1;  // ns: since when every source is quiet, -1 while one sounds
  std::vector<pc98::AudioSource*> sources_;
  pc98::Time lastWav_ = 0;  // ns: when captured frames last went to the file

  WavWriter wav_;
  std::mutex captureMutex_;
  std::vector<float> captured_;  // mixed frames not yet in the WAV file; guarded
  bool wavFailed_ = false;
};

// The names of the sound outputs SDL finds, for --list-devices and
// --audio=NAME (empty when there is no sound).
std::vector<std::string> soundOutputNames();

}  // namespace host
