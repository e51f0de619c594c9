#include "host/sdl/audio_pacing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/audio.hpp"

namespace host {
namespace {

constexpr int block = 512;
constexpr int64_t latencyFrames = audioLatency * pc98::audioRate / pc98::nanosecondsPerSecond;

// A sound device whose crystal runs `ppm` parts per million off machine
// time, with callbacks that come up to `jitterMs` late.
struct Device {
  double ppm = 0;
  double jitterMs = 0;
  pc98::Time opened = 0;     // machine time of the first callback
  int64_t played = 0;        // device frames handed over
  int64_t position = 0;      // source frames mixed
  int64_t silence = 0;       // device frames of silence
  int64_t skipped = 0;       // source frames dropped
  int64_t firstSource = -1;  // device frame that played source frame 0
  uint32_t seed = 12345;
  AudioPacing pacing;

  double jitter() {
    seed = seed * 1664525u + 1013904223u;
    return jitterMs * 1e6 * (seed >> 8) / double(1 << 24);
  }
  pc98::Time callbackTime() {
    const double seconds = double(played) / (pc98::audioRate * (1 + ppm * 1e-6));
    return opened + pc98::Time(std::llround(seconds * 1e9 + jitter()));
  }
  // The stream's lead over machine time at a callback, in frames.
  int64_t callback() {
    const pc98::Time now = callbackTime();
    const int64_t lead =
        position - (now * pc98::audioRate / pc98::nanosecondsPerSecond - latencyFrames);
    const AudioPlan p = pacing.plan(now, block, position);
    if (firstSource < 0 && p.mix > 0) firstSource = played + p.silence;
    silence += p.silence;
    skipped += p.skip;
    position += p.skip + p.mix;
    played += block;
    return lead;
  }
};

TEST(WindowAudioPacing, TheFirstBlockIsPutInPlaceWhenEverTheDeviceOpens) {
  struct Case {
    pc98::Time opened;
    int64_t silence, skipped;  // before the stream runs in place
  } cases[] = {
      {0, latencyFrames, 0},  // frame 0 heard the latency after machine time 0
      {pc98::milliseconds(10), latencyFrames - 480, 0},
      {pc98::milliseconds(150), 0, 7200 - latencyFrames},  // opened late: what is past is dropped
  };
  for (const Case& c : cases) {
    Device d;
    d.opened = c.opened;
    for (int i = 0; i < 100; ++i) d.callback();
    // Within a frame: the callbacks' moments are whole nanoseconds.
    EXPECT_NEAR(d.silence, c.silence, 1) << c.opened;
    EXPECT_EQ(d.skipped, c.skipped) << c.opened;
    const int64_t due =
        (d.callbackTime() * pc98::audioRate / pc98::nanosecondsPerSecond) - latencyFrames;
    EXPECT_NEAR(d.position, due, 1) << c.opened;
  }
}

TEST(WindowAudioPacing, AnHourOfDriftAndJitterStaysWithinAMillisecondOrTwo) {
  struct Case {
    double ppm, jitterMs;
  } cases[] = {{+200, 0}, {-200, 0}, {+100, 5}, {-50, 8}};
  for (const Case& c : cases) {
    Device d;
    d.ppm = c.ppm;
    d.jitterMs = c.jitterMs;
    const int64_t callbacks = int64_t(3600.0 * pc98::audioRate / block);
    int64_t worst = 0;
    for (int64_t i = 0; i < callbacks; ++i) {
      const int64_t lead = d.callback();
      if (i > pc98::audioRate / block) {  // after the first second
        // The jitter itself moves the lead by up to half its reach either
        // way about the mean: no error of the pacing.
        const int64_t jitterFrames = int64_t(c.jitterMs * pc98::audioRate / 1000);
        worst = std::max(worst, std::abs(lead) - jitterFrames / 2);
      }
    }
    EXPECT_LE(worst, 2 * pc98::audioRate / 1000) << c.ppm << " ppm, " << c.jitterMs << " ms";
    EXPECT_EQ(d.skipped, 0) << c.ppm;              // steered, never jumped
    EXPECT_EQ(d.silence, d.firstSource) << c.ppm;  // silence only before the first frame
    // Over the hour the stream stretched or squeezed by the drift.
    const double drift = c.ppm * 1e-6 * 3600 * pc98::audioRate;
    EXPECT_NEAR(double(d.played - latencyFrames - d.position), drift, 0.02 * std::abs(drift) + 200)
        << c.ppm;
  }
}

TEST(WindowAudioPacing, AStalledDeviceDropsWhatIsPastAndCarriesOnInPlace) {
  Device d;
  for (int i = 0; i < 200; ++i) d.callback();
  // The device stops for half a second: no callbacks, its frames not played.
  const int64_t stall = pc98::audioRate / 2;
  AudioPacing& p = d.pacing;
  const pc98::Time now = pc98::Time(double(d.played + stall) / pc98::audioRate * 1e9);
  const AudioPlan plan = p.plan(now, block, d.position);
  EXPECT_EQ(plan.silence, 0);
  EXPECT_EQ(d.position + plan.skip,
            now * pc98::audioRate / pc98::nanosecondsPerSecond - latencyFrames);
  EXPECT_EQ(plan.mix, block);
}

TEST(WindowAudioPacing, AStretchedBlockKeepsItsEndsAndItsShape) {
  std::vector<float> ramp(2 * 513);
  for (int k = 0; k < 513; ++k) ramp[size_t(2 * k)] = ramp[size_t(2 * k + 1)] = float(k);
  for (int out : {512, 514, 513}) {
    std::vector<float> stretched(size_t(2 * out));
    stretchBlock(ramp.data(), 513, stretched.data(), out);
    EXPECT_FLOAT_EQ(stretched[0], 0.0f) << out;
    EXPECT_FLOAT_EQ(stretched[size_t(2 * out - 1)], 512.0f) << out;
    for (int k = 1; k < out; ++k) {
      const float step = stretched[size_t(2 * k)] - stretched[size_t(2 * k - 2)];
      EXPECT_NEAR(step, 512.0f / float(out - 1), 1e-3) << out << " at " << k;
    }
  }
}

}  // namespace
}  // namespace host
