/*
 * Drives the real synthesizer without a sound device: notes go in as bytes, mix is called by hand
 * on a float buffer, and the tests look for the first frame that is louder than a tiny threshold.
 * The tests that start a sink need a sound font at one of the paths defaultSoundFont gives.
 */
#include "host/midi/synth_sink.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace host {
namespace {

// Renders `seconds` of the sink in blocks of `block` frames.
std::vector<float> render(SynthSink& sink, int frames, int block) {
  std::vector<float> out(size_t(2 * frames), 0.0f);
  for (int at = 0; at < frames; at += block) {
    const int n = std::min(block, frames - at);
    sink.mix(at, n, out.data() + 2 * at);
  }
  return out;
}

int firstSound(const std::vector<float>& samples) {
  for (size_t i = 0; i < samples.size(); ++i) {
    // Left and right alternate, so samples 9600 and 9601 both belong to frame 4800.
    if (std::fabs(samples[i]) > 1e-6f) return int(i / 2);
  }
  return -1;
}

void playNote(SynthSink& sink, pc98::Time on, pc98::Time off) {
  for (int b : {0xC0, 0, 0x90, 60, 100}) sink.midiByte(on, uint8_t(b));
  // Ends the note by a note-on with velocity 0, so the sink's handling of that form is used too.
  for (int b : {0x90, 60, 0}) sink.midiByte(off, uint8_t(b));
}

TEST(SynthSink, NotesSoundFromTheirFrameAndRenderTheSameEveryTime) {
  SynthSink a, b;
  std::string error;
  ASSERT_TRUE(a.start(defaultSoundFont(), error)) << error;
  ASSERT_TRUE(b.start(defaultSoundFont(), error)) << error;
  // Note on at 100 ms (frame 4800), off at 300 ms.
  playNote(a, pc98::milliseconds(100), pc98::milliseconds(300));
  playNote(b, pc98::milliseconds(100), pc98::milliseconds(300));
  const std::vector<float> first = render(a, 24000, 480);
  const std::vector<float> second = render(b, 24000, 1000);  // other block sizes, same sound
  // Compares the floats exactly: where mix calls begin and end must not change a single sample.
  EXPECT_EQ(first, second);
  const int onset = firstSound(first);
  EXPECT_GE(onset, 4800);
  EXPECT_LT(onset, 4800 + 64);
}

TEST(SynthSink, LateBytesTakeEffectAtOnce) {
  SynthSink sink;
  std::string error;
  ASSERT_TRUE(sink.start(defaultSoundFont(), error)) << error;
  std::vector<float> out(2 * 4800, 0.0f);
  sink.mix(0, 4800, out.data());
  playNote(sink, pc98::milliseconds(10), pc98::milliseconds(500));  // frame 480, already gone
  // mix adds to the buffer, so what the first call left there has to be cleared.
  std::fill(out.begin(), out.end(), 0.0f);
  sink.mix(4800, 4800, out.data());
  // firstSound gives -1 for silence, so this check fails if the late note was lost.
  EXPECT_GE(firstSound(out), 0);
  EXPECT_LT(firstSound(out), 64);
}

TEST(SynthSink, MissingSoundFont) {
  SynthSink sink;
  std::string error;
  EXPECT_FALSE(sink.start("/nonexistent.sf2", error));
  EXPECT_EQ(error, "synth: no sound font /nonexistent.sf2");
  std::vector<float> out(20, 0.0f);
  sink.mix(0, 10, out.data());  // a sink that did not start stays silent
  EXPECT_EQ(out, std::vector<float>(20, 0.0f));
}

}  // namespace
}  // namespace host
