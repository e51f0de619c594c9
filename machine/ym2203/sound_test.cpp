// The FM sound at the host's rate: timestamped writes landing at their
// samples, resampling without pitch error, the prescalers.
#include "machine/ym2203/sound.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <thread>

#include "machine/ym2203/testing/signal.hpp"

namespace pc98 {
namespace {

using namespace fmtest;

struct TimedWrite {
  Time when;
  uint8_t reg;
  int value;
};

// A one-carrier voice on channel 0 (slot S4, algorithm 7) at A 1040 block 4.
std::vector<TimedWrite> sineVoice(Time at, int ksAr = 0x1F, int dr = 0, int slRr = 0x0F) {
  std::vector<TimedWrite> w = {{at, 0xB0, 0x07}};
  for (int off : {0, 4, 8}) w.push_back({at, uint8_t(0x40 + off), 127});
  w.push_back({at, 0x3C, 0x01});
  w.push_back({at, 0x4C, 0x00});
  w.push_back({at, 0x5C, ksAr});
  w.push_back({at, 0x6C, dr});
  w.push_back({at, 0x7C, 0x00});
  w.push_back({at, 0x8C, slRr});
  w.push_back({at, 0xA4, 0x24});
  w.push_back({at, 0xA0, 0x10});
  return w;
}

void send(FmSound& sound, const std::vector<TimedWrite>& writes) {
  for (const TimedWrite& w : writes) sound.fmWrite(w.when, w.reg, w.value);
}

// Mono 48 kHz frames from first, pulled in chunks of `chunk`.
std::vector<float> pull(FmSound& sound, int64_t first, int frames, int chunk) {
  std::vector<float> stereo(size_t(2 * frames), 0.0f);
  for (int done = 0; done < frames; done += chunk) {
    const int n = std::min(chunk, frames - done);
    sound.mix(first + done, n, &stereo[size_t(2 * done)]);
  }
  std::vector<float> mono(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(stereo[size_t(2 * i)], stereo[size_t(2 * i + 1)]);
    mono[size_t(i)] = stereo[size_t(2 * i)];
  }
  return mono;
}

constexpr double fAt1040Block4 = 1040 * 8 * 3993600.0 / (72.0 * 1048576.0);  // 440.104 Hz

TEST(FmSound, PitchAt48kHzFollowsTheChip) {
  FmSound sound;
  send(sound, sineVoice(0));
  sound.fmWrite(0, 0x28, 0x80);
  const double f = measureFrequency(pull(sound, 0, 48000 * 10, 480), audioRate);
  EXPECT_NEAR(f, fAt1040Block4, 0.005);
  EXPECT_NEAR(f, 440.0, 0.11);  // the F-number table's own rounding
}

TEST(FmSound, PrescalerSelectChangesTheRate) {
  struct Case {
    uint8_t address;
    double factor;  // native rate against 2D's
  };
  for (const Case c : {Case{0x2E, 2.0}, Case{0x2F, 3.0}, Case{0x2D, 1.0}}) {
    FmSound sound;
    sound.fmWrite(0, c.address, -1);
    send(sound, sineVoice(0));
    sound.fmWrite(0, 0x28, 0x80);
    const double f = measureFrequency(pull(sound, 0, 48000 * 4, 1000), audioRate);
    EXPECT_NEAR(f, fAt1040Block4 * c.factor, 0.01) << std::hex << int(c.address);
  }
}

TEST(FmSound, ChunkingDoesNotChangeTheSound) {
  auto writes = sineVoice(microseconds(1000), 0x0C, 0x08, 0x4F);
  writes.push_back({microseconds(1500), 0x28, 0x80});
  writes.push_back({microseconds(40'000), 0x28, 0x00});
  writes.push_back({microseconds(40'020), 0x28, 0x80});
  writes.push_back({microseconds(61'234), 0xA4, 0x1C});
  writes.push_back({microseconds(61'250), 0xA0, 0x80});
  // The native rate changes twice: each frame takes its moment's filter.
  writes.push_back({microseconds(20'000), 0x2F, -1});
  writes.push_back({microseconds(75'000), 0x2D, -1});
  std::stable_sort(writes.begin(), writes.end(),
                   [](const TimedWrite& a, const TimedWrite& b) { return a.when < b.when; });
  const int frames = 48000 / 10;
  FmSound whole;
  send(whole, writes);
  const auto reference = pull(whole, 0, frames, frames);
  for (int chunk : {1, 7, 333, 1500}) {
    FmSound sound;
    send(sound, writes);
    EXPECT_EQ(pull(sound, 0, frames, chunk), reference) << "chunk " << chunk;
  }
  // Writes handed over while the frames are pulled, each before the
  // frames of its moment.
  FmSound live;
  std::vector<float> stereo(size_t(2 * frames), 0.0f);
  size_t next = 0;
  for (int f = 0; f < frames; f += 48) {
    const Time frameTime = Time(f + 47) * nanosecondsPerSecond / audioRate;
    while (next < writes.size() && writes[next].when <= frameTime) {
      live.fmWrite(writes[next].when, writes[next].reg, writes[next].value);
      ++next;
    }
    live.mix(f, 48, &stereo[size_t(2 * f)]);
  }
  for (int i = 0; i < frames; ++i)
    ASSERT_EQ(stereo[size_t(2 * i)], reference[size_t(i)]) << "frame " << i;
}

// The frames made the long way: the chip rendered sample by sample, each
// write at its sample, every sample through the resampler.
std::vector<float> framesTheLongWay(std::vector<TimedWrite> writes, int frames) {
  std::stable_sort(writes.begin(), writes.end(),
                   [](const TimedWrite& a, const TimedWrite& b) { return a.when < b.when; });
  Ym2203Fm chip;
  Resampler resampler;
  std::vector<float> stereo(size_t(2 * frames), 0.0f);
  int64_t nextTick = 0;
  size_t next = 0;
  for (int k = 28; k < frames; ++k) {
    const int64_t frameTick = k * ticksPerFrame;
    while (nextTick <= frameTick) {
      for (; next < writes.size() && ticksAt(writes[next].when) <= nextTick; ++next)
        chip.write(writes[next].reg, uint8_t(writes[next].value));
      *resampler.append(1, nextTick, 360) = float(chip.renderSample());
      nextTick += 360;
    }
    resampler.addFrames(frameTick - ResamplingFilter::reachTicks, 1, resamplingFilter(6),
                        1.0f / 32768, &stereo[size_t(2 * k)]);
  }
  std::vector<float> mono(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) mono[size_t(i)] = stereo[size_t(2 * i)];
  return mono;
}

// While the chip is silent nothing is computed; the sound after it is
// still the chip's own, sample for sample: after a silence of seconds (whole
// rounds of the envelope clock skipped), one of a few milliseconds, and one
// too short to be skipped at all; and after a second of silence a sustain
// so slow that it moves on every 2048th envelope clock, by 0 and 1 in turn
// as the 12-bit counter wraps, so that skipping anything but whole rounds
// of the counter moves or changes its steps.
TEST(FmSound, SilenceCostsNothingAndChangesNothing) {
  std::vector<TimedWrite> writes;
  auto note = [&](Time on, Time off) {
    // A slow decay, whose steps fall where the envelope clock stands.
    for (const TimedWrite& w : sineVoice(on - microseconds(10), 0x1F, 0x08, 0x2F))
      writes.push_back(w);
    writes.push_back({on, 0x28, 0x80});
    writes.push_back({off, 0x28, 0x00});
  };
  note(milliseconds(1), milliseconds(40));
  note(milliseconds(2600), milliseconds(2630));       // after 2.5 s of silence
  note(milliseconds(2660), milliseconds(2700));       // after a few milliseconds
  note(microseconds(2'702'500), milliseconds(2750));  // during the release's last steps
  // Key scale 1, sustain level 0, sustain rate 1: rate 3 at block 1's key
  // code; eight times the multiple keeps the pitch.
  const Time slowOn = milliseconds(3700);
  for (const TimedWrite& w : sineVoice(slowOn - microseconds(10), 0x5F, 0x00, 0x0F))
    writes.push_back(w);
  for (const auto& [reg, value] : {std::pair{0x7C, 0x01}, {0x3C, 0x08}, {0xA4, 0x0C}, {0xA0, 0x10}})
    writes.push_back({slowOn - microseconds(5), uint8_t(reg), value});
  writes.push_back({slowOn, 0x28, 0x80});
  writes.push_back({slowOn + milliseconds(500), 0x28, 0x00});
  const int frames = 48000 * 44 / 10;
  const auto expected = framesTheLongWay(writes, frames);
  for (int chunk : {480, 7, 4800}) {
    FmSound sound;
    send(sound, writes);
    const auto got = pull(sound, 0, frames, chunk);
    int wrong = 0, first = -1;
    for (int i = 0; i < frames; ++i) {
      if (got[size_t(i)] != expected[size_t(i)]) {
        ++wrong;
        if (first < 0) first = i;
      }
    }
    EXPECT_EQ(wrong, 0) << "chunk " << chunk << ", first at frame " << first;
  }
  // The long silence is silence.
  for (int i = 48000 / 10; i < 48000 * 25 / 10; ++i) ASSERT_EQ(expected[size_t(i)], 0.0f) << i;
}

TEST(FmSound, NothingSoundsBeforeTheKeyOnMoment) {
  FmSound sound;
  send(sound, sineVoice(0));
  sound.fmWrite(milliseconds(100), 0x28, 0x80);
  const auto x = pull(sound, 0, 4800 + 240, 480);
  for (int i = 0; i <= 4800; ++i) ASSERT_EQ(x[size_t(i)], 0.0f) << "frame " << i;
  double late = 0;
  for (int i = 4800 + 60; i < 4800 + 240; ++i)
    late = std::max(late, double(std::fabs(x[size_t(i)])));
  EXPECT_GT(late, 0.1);
}

// A note that has decayed to its sustain level, keyed off and on again:
// with the two writes 20 µs apart the chip sees the key off for a sample
// and attacks again; written in the same instant the key never goes off.
TEST(FmSound, KeyOffThenKeyOnTwentyMicrosecondsLaterIsANewAttack) {
  auto levelAfterRekey = [](Time gap) {
    FmSound sound;
    send(sound, sineVoice(0, 0x0E, 0x1F, 0x6F));  // slow attack, fast decay to -18 dB
    sound.fmWrite(0, 0x28, 0x80);
    sound.fmWrite(milliseconds(500), 0x28, 0x00);
    sound.fmWrite(milliseconds(500) + gap, 0x28, 0x80);
    const auto x = pull(sound, 0, 48000 * 7 / 10, 480);
    const auto held =
        peaks(std::vector<float>(x.begin() + 48000 * 4 / 10, x.begin() + 48000 / 2), 240);
    const auto after = peaks(std::vector<float>(x.begin() + 48000 / 2, x.end()), 240);
    return std::make_pair(*std::max_element(held.begin(), held.end()),
                          *std::max_element(after.begin(), after.end()));
  };
  const auto [heldRekeyed, rekeyed] = levelAfterRekey(microseconds(20));
  EXPECT_NEAR(decibels(rekeyed, heldRekeyed), 18, 1);
  const auto [heldSame, same] = levelAfterRekey(0);
  EXPECT_NEAR(decibels(same, heldSame), 0, 0.2);
}

TEST(FmSound, WritesFromTwoThreadsAllLand) {
  FmSound sound;
  std::thread a([&] {
    for (int i = 0; i < 1000; ++i) sound.fmWrite(microseconds(i * 10), 0x30, uint8_t(i));
  });
  std::thread b([&] {
    for (int i = 0; i < 1000; ++i) sound.fmWrite(microseconds(i * 10 + 5), 0x31, uint8_t(i));
  });
  std::vector<float> out(2 * 480);
  for (int64_t f = 0; f < 48 * 20; f += 480) sound.mix(f, 480, out.data());
  a.join();
  b.join();
  sound.mix(48 * 20, 480, out.data());
  EXPECT_EQ(sound.chip().registers().byte(0x30), uint8_t(999));
  EXPECT_EQ(sound.chip().registers().byte(0x31), uint8_t(999));
}

TEST(FmSound, SsgIsSilentUnlessEnabled) {
  for (bool enabled : {false, true}) {
    FmSound sound;
    sound.setSsgEnabled(enabled);
    sound.fmWrite(0, 0x00, 284 & 0xFF);  // tone period 284: 3993600 / (64 × 284) = 219.7 Hz
    sound.fmWrite(0, 0x01, 284 >> 8);
    sound.fmWrite(0, 0x07, 0x3E);  // tone A only
    sound.fmWrite(0, 0x08, 0x0F);
    const auto x = pull(sound, 0, 48000, 480);
    if (enabled) {
      EXPECT_NEAR(measureFrequency(x, audioRate), 3993600.0 / (64 * 284), 0.05);
    } else {
      for (float v : x) ASSERT_EQ(v, 0.0f);
    }
  }
}

// Gain of one set of coefficients at frequency f (Hz).
double responseDb(const ResamplingFilter& filter, int offset, double f) {
  const double nativeRate = 3993600.0 / (12.0 * filter.prescaler);
  const double pi = std::acos(-1.0);
  std::complex<double> sum = 0;
  const float* h = filter.at(offset);
  for (int k = 0; k < 2 * filter.half; ++k) {
    const double t = (k - filter.half + 1) - double(offset) / filter.spacing;
    sum += double(h[k]) * std::polar(1.0, -2 * pi * f * t / nativeRate);
  }
  return 20 * std::log10(std::abs(sum));
}

// Every set of coefficients a frame can use, for each prescaler.
TEST(FmResampler, PassesTheAudioBandAndStopsAliases) {
  for (int prescaler : {6, 3, 2}) {
    const ResamplingFilter& filter = resamplingFilter(prescaler);
    ASSERT_EQ(filter.prescaler, prescaler);
    ASSERT_EQ(filter.spacing, 60 * prescaler);
    ASSERT_EQ(int64_t(filter.half) * filter.spacing, ResamplingFilter::reachTicks);
    for (int offset = 0; offset < filter.spacing; offset += ResamplingFilter::phaseTicks) {
      for (double f : {0.0, 100.0, 1000.0, 10000.0, 17000.0}) {
        EXPECT_NEAR(responseDb(filter, offset, f), 0, 0.05)
            << prescaler << " " << offset << " " << f;
      }
      // Everything that would fold back below 20 kHz at 48 kHz.
      for (double f = 28000; f < 3993600.0 / (24.0 * prescaler); f += 500) {
        EXPECT_LT(responseDb(filter, offset, f), -70) << prescaler << " " << offset << " " << f;
      }
    }
  }
}

}  // namespace
}  // namespace pc98
