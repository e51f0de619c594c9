// The built-in synthesizer: MIDI bytes played through a GM sound font,
// rendered as one of the machine's audio sources. Each message takes
// effect at the audio frame of the moment its last byte was put out (the
// synthesizer starts notes on its own 64-frame blocks, so an onset may
// come up to 63 frames after that frame), and nothing depends on threads
// or on wall time: the same bytes at the same moments give the same
// samples.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "host/midi/midi_parser.hpp"
#include "host/midi/sink.hpp"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace host {

class SynthSink : public MidiSink, public pc98::AudioSource {
 public:
  SynthSink();
  ~SynthSink() override;
  SynthSink(const SynthSink&) = delete;
  SynthSink& operator=(const SynthSink&) = delete;

  // false with a message when the synthesizer or the sound font fails.
  bool start(const std::string& soundFont, std::string& error);

  void midiByte(pc98::Time when, uint8_t byte) override;
  pc98::AudioSource* audio() override { return this; }
  void mix(int64_t first, int frames, float* out) override;

 private:
  struct Timed {
    int64_t frame;  // audio frame at which the message takes effect
    MidiMessage message;
  };
  void apply(const MidiMessage& m);
  void render(int frames, float* out);

  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  std::mutex mutex_;  // guards parser_ and pending_ (bytes and mix may come from two threads)
  MidiParser parser_;
  std::deque<Timed> pending_;  // in order of frame
  std::vector<float> left_, right_;
};

}  // namespace host
