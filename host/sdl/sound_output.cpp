#include "host/sdl/sound_output.hpp"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdio>

#include "machine/machine.hpp"

namespace host {

namespace {

constexpr int deviceBlock = 512;  // frames a callback: 10.7 ms
constexpr int dropChunk = 4800;   // frames mixed at a time when dropping
// A late stream catches up by at most this much a callback; the rest
// waits for the next one, so that no callback runs for long.
constexpr int64_t maxDropPerCallback = pc98::audioRate;
constexpr pc98::Time drainInterval = pc98::milliseconds(20);
constexpr pc98::Time wavInterval = pc98::milliseconds(100);
constexpr pc98::Time restAfter = pc98::milliseconds(1000);  // of quiet sources: the device closes

// The ALSA library prints its own lines when there is no sound card; the
// one message of start() says all of it.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

SoundOutput::~SoundOutput() {
  std::string ignored;
  stop(ignored);
}

bool SoundOutput::start(const pc98::Machine& machine,
                        const std::vector<pc98::AudioSource*>& sources, const std::string& wavPath,
                        std::string& error, const std::string& deviceName) {
  machine_ = &machine;
  deviceName_ = deviceName;
  sources_ = sources;
  for (pc98::AudioSource* s : sources) mixer_.add(s);
  dropped_.resize(2 * dropChunk);
  if (!wavPath.empty() && !wav_.open(wavPath, error)) return false;
  if (mixer_.empty()) return true;  // nothing makes sound: no device needed
  startOpening();
  return true;
}

void SoundOutput::startOpening() {
  opening_ = DeviceOpening;
  opened_ = DeviceOpening;
  pacing_ = AudioPacing();  // the first block puts the stream on time
  opener_ = SDL_CreateThread(
      [](void* self) {
        static_cast<SoundOutput*>(self)->openDevice();
        return 0;
      },
      "sound device", this);
  if (!opener_) openDevice();  // no thread: open it here, then
}

bool SoundOutput::sourcesQuiet() const {
  for (const pc98::AudioSource* s : sources_) {
    if (!s->quiet()) return false;
  }
  return true;
}

void SoundOutput::closeDevice() {
  SDL_CloseAudioDevice(device_);  // waits for a callback that runs
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundOutput::openDevice() {
  snd_lib_error_set_handler(&quietAlsa);
  int result = DeviceNone;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "tavri: no sound (%s); running silent\n", SDL_GetError());
  } else {
    SDL_AudioSpec want{};
    want.freq = pc98::audioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = deviceBlock;
    want.callback = &SoundOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts to what the device takes: the stream stays 48 kHz stereo.
    device_ = SDL_OpenAudioDevice(deviceName_.empty() ? nullptr : deviceName_.c_str(), 0, &want,
                                  &have, 0);
    if (device_ == 0 && !deviceName_.empty()) {
      std::fprintf(stderr,
                   "tavri: the sound output '%s' does not open (%s; tavri --list-devices lists "
                   "them); running silent\n",
                   deviceName_.c_str(), SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else if (device_ == 0) {
      std::fprintf(stderr, "tavri: no sound device opens (%s); running silent\n", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      block_.resize(2 * (size_t(have.samples) + 2));
      result = DeviceOpen;
    }
  }
  snd_lib_error_set_handler(nullptr);
  opening_ = result;
}

// On the program's thread, once the opener is done: the device starts, or
// the run goes on silent.
void SoundOutput::finishOpening() {
  if (opener_) SDL_WaitThread(opener_, nullptr);
  opener_ = nullptr;
  opened_ = opening_;
  if (opened_ == DeviceOpen) SDL_PauseAudioDevice(device_, 0);
}

void SDLCALL SoundOutput::callback(void* self, Uint8* stream, int len) {
  static_cast<SoundOutput*>(self)->fill(reinterpret_cast<float*>(stream),
                                        len / int(2 * sizeof(float)));
}

void SoundOutput::fill(float* out, int frames) {
  const AudioPlan plan = pacing_.plan(machine_->clockNow(), frames, mixer_.position());
  mixAndDrop(std::min(plan.skip, maxDropPerCallback));
  std::fill(out, out + 2 * plan.silence, 0.0f);
  const int rest = frames - plan.silence;
  if (rest <= 0) return;
  if (block_.size() < 2 * size_t(plan.mix)) block_.resize(2 * size_t(plan.mix));
  mix(plan.mix, block_.data());
  stretchBlock(block_.data(), plan.mix, out + 2 * plan.silence, rest);
}

void SoundOutput::mix(int frames, float* out) {
  mixer_.mix(frames, out);
  if (!wav_.isOpen()) return;
  std::lock_guard<std::mutex> lock(captureMutex_);
  captured_.insert(captured_.end(), out, out + 2 * frames);
}

void SoundOutput::mixAndDrop(int64_t frames) {
  while (frames > 0) {
    const int n = int(std::min<int64_t>(frames, dropChunk));
    mix(n, dropped_.data());
    frames -= n;
  }
}

void SoundOutput::poll(pc98::Time now) {
  if (opened_ == DeviceOpening) {
    if (opening_ == DeviceOpening) return;  // the sources keep what they get meanwhile
    finishOpening();
  }
  if (opened_ == DeviceOpen || opened_ == DeviceResting) {
    const bool quiet = sourcesQuiet();
    if (!quiet) {
      quietSince_ = -1;
      if (opened_ == DeviceResting) startOpening();  // something to sound: the device again
      if (opened_ == DeviceOpening) return;
    } else if (quietSince_ < 0) {
      quietSince_ = now;
    } else if (opened_ == DeviceOpen && now - quietSince_ >= restAfter) {
      closeDevice();
      opened_ = DeviceResting;
      lastDrain_ = now;
    }
  }
  if ((opened_ == DeviceNone || opened_ == DeviceResting) && !mixer_.empty() &&
      now - lastDrain_ >= drainInterval) {
    lastDrain_ = now;
    const int64_t due = AudioMixer::framesBefore(now - audioLatency);
    mixAndDrop(due - mixer_.position());
  }
  if (wav_.isOpen() && now - lastWav_ >= wavInterval) {
    lastWav_ = now;
    writeCaptured();
  }
}

void SoundOutput::writeCaptured() {
  std::vector<float> frames;
  {
    std::lock_guard<std::mutex> lock(captureMutex_);
    frames.swap(captured_);
  }
  if (!frames.empty() && !wav_.write(frames.data(), int(frames.size() / 2))) wavFailed_ = true;
}

bool SoundOutput::stop(std::string& error) {
  if (opened_ == DeviceOpening) finishOpening();
  if (device_ != 0) closeDevice();
  if (!wav_.isOpen()) return true;
  writeCaptured();
  const bool closed = wav_.close(error);
  if (wavFailed_ && closed) error = "cannot write the WAV file";
  return closed && !wavFailed_;
}

std::vector<std::string> soundOutputNames() {
  std::vector<std::string> names;
  snd_lib_error_set_handler(&quietAlsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
      if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.push_back(name);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  snd_lib_error_set_handler(nullptr);
  return names;
}

}  // namespace host
