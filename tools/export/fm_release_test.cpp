// The end of the FM sound as the envelopes tell it, against the FM model
// itself: for voices that die away in different ways, the moment the
// model says the sound ends lies just after the chip's last sample that
// is not 0 (within the tone's last wave: at the end only its peaks still
// reach one step), and is the very sample from which the chip's carriers
// stay at the level of silence.
#include "tools/export/fm_release.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "machine/ym2203/fm.hpp"
#include "machine/ym2203/resampler.hpp"

namespace {

struct Write {
  int64_t sample;  // the native sample it lands before
  uint8_t reg;
  int value;
};

// Channel 0 playing A 1040 block 4 (440 Hz) with the slots' values, keyed
// on at sample 100 and off at `keyOff`.
std::vector<Write> voice(int algorithm, int tl4, int ar, int d1r, int d2r, int slrr, int64_t keyOff,
                         int tlModulators = 127) {
  std::vector<Write> w = {{0, 0xB0, algorithm}};
  for (int off : {0, 4, 8, 12}) {
    w.push_back({0, uint8_t(0x30 + off), 0x01});
    w.push_back({0, uint8_t(0x40 + off), off == 12 ? tl4 : tlModulators});
    w.push_back({0, uint8_t(0x50 + off), ar});
    w.push_back({0, uint8_t(0x60 + off), d1r});
    w.push_back({0, uint8_t(0x70 + off), d2r});
    w.push_back({0, uint8_t(0x80 + off), slrr});
  }
  w.push_back({0, 0xA4, 0x24});
  w.push_back({0, 0xA0, 0x10});
  w.push_back({100, 0x28, 0xF0});
  if (keyOff >= 0) w.push_back({keyOff, 0x28, 0x00});
  return w;
}

// The same voice an octave lower three times over and at eight times the
// multiple: the same pitch, the low key code of block 1 (6), whose
// slowest rates move on every 1024th or 2048th envelope clock and so see
// only four or two steps of their pattern before the counter wraps.
std::vector<Write> block1Multiple8(std::vector<Write> w) {
  const std::vector<Write> lower = {{0, 0x3C, 0x08}, {0, 0xA4, 0x0C}, {0, 0xA0, 0x10}};
  size_t keyOn = 0;
  while (w[keyOn].reg != 0x28) ++keyOn;
  w.insert(w.begin() + std::ptrdiff_t(keyOn), lower.begin(), lower.end());
  return w;
}

// The last key-on keys S4 alone, while S2, the other carrier of algorithm
// 4, is still releasing from the first note: S2's decay, sustain and
// release up to there are followed in one stretch, and S2 ends last.
std::vector<Write> releasingThroughTheLastKeyOn() {
  std::vector<Write> w = voice(4, 0, 31, 12, 3, 0x15, 8000, 0);
  w.insert(w.end() - 2, {0, 0x8C, 0x1F});  // S4 releases at once
  w.push_back({40000, 0x28, 0x80});
  w.push_back({45000, 0x28, 0x00});
  return w;
}

// The chip rendering up to `samples`: its last sample that is not 0, and
// the last one in which a carrier of channel 0 (the slots its algorithm
// sums) has its level below silence.
struct ChipEnd {
  int64_t sounding = -1;
  int64_t carrierAudible = -1;
};
ChipEnd chipEnd(const std::vector<Write>& writes, int64_t samples) {
  constexpr uint8_t carriers[8] = {0x8, 0x8, 0x8, 0x8, 0xA, 0xE, 0xE, 0xF};  // S1..S4 as bits 0..3
  pc98::Ym2203Fm chip;
  size_t next = 0;
  ChipEnd end;
  for (int64_t i = 0; i < samples; ++i) {
    while (next < writes.size() && writes[next].sample <= i) {
      chip.write(writes[next].reg, uint8_t(writes[next].value));
      ++next;
    }
    if (chip.renderSample() != 0) end.sounding = i;
    const pc98::FmChannel& ch = chip.channel(0);
    for (int s = 0; s < pc98::fmSlots; ++s) {
      if ((carriers[ch.algorithm] >> s & 1) && ch.slot[s].level < pc98::silentLevel)
        end.carrierAudible = i;
    }
  }
  return end;
}

// The model's first silent sample (native samples of the standard prescaler).
int64_t modelSilentFrom(const std::vector<Write>& writes, pc98::Time limit) {
  songtools::FmRelease release;
  for (const Write& w : writes) {
    // A moment within the sample before: the write lands at this sample.
    release.write(w.sample * 72'000'000'000 / 3'993'600 - (w.sample ? 1000 : 0), w.reg, w.value);
  }
  const pc98::Time t = release.silentFrom(limit);
  EXPECT_TRUE(release.exact());
  return pc98::ticksAt(t) / 360;
}

TEST(FmRelease, EndsWhereTheChipFallsSilent) {
  struct Case {
    const char* name;
    std::vector<Write> writes;
  };
  constexpr int64_t second = 55466;
  const Case cases[] = {
      {"fast release", voice(7, 0, 31, 0, 0, 0x0F, 20000)},
      {"slow release", voice(7, 0, 31, 0, 0, 0x06, 20000)},
      {"released during the attack", voice(7, 0, 22, 0, 0, 0x07, 1500)},
      {"a quiet total level", voice(7, 60, 31, 0, 0, 0x05, 9000)},
      {"decay to a silent sustain level while held", voice(7, 0, 31, 12, 0, 0xF0, -1)},
      {"sustain rate while held", voice(7, 10, 31, 8, 10, 0x8F, -1)},
      {"one carrier of algorithm 0", voice(0, 0, 31, 0, 0, 0x06, 15000)},
      {"two carriers of algorithm 4", voice(4, 20, 31, 5, 3, 0x46, 15000, 0)},
      {"all four carriers of algorithm 7", voice(7, 0, 28, 4, 2, 0x37, 30000, 10)},
      // Key scale 1: release rate 3; key scale 2: sustain rate 5.
      {"a carrier releasing through the last key-on", releasingThroughTheLastKeyOn()},
      {"the slowest release, two steps of its pattern",
       block1Multiple8(voice(7, 103, 0x5F, 0, 0, 0x00, 1000))},
      {"a slow sustain rate, four steps of its pattern",
       block1Multiple8(voice(7, 101, 0x9F, 0, 1, 0x00, -1))},
  };
  for (const Case& c : cases) {
    const ChipEnd end = chipEnd(c.writes, 8 * second);
    const int64_t chip = end.sounding;
    ASSERT_GT(chip, 100) << c.name;
    ASSERT_LT(chip, 7 * second) << c.name << ": the chip should fall silent";
    const int64_t model = modelSilentFrom(c.writes, pc98::milliseconds(9000));
    EXPECT_GE(model, chip + 1) << c.name;
    EXPECT_LE(model, chip + 1 + 126 + 3) << c.name;  // a wave of 440 Hz, an envelope step
    // The envelopes themselves to the sample: the model's carriers reach
    // silence on the very envelope clock the chip's do.
    EXPECT_EQ(model, end.carrierAudible + 1) << c.name;
  }
}

TEST(FmRelease, SaysWhatItCannotTell) {
  // Never keyed: silent from the start.
  songtools::FmRelease none;
  none.write(0, 0xB0, 7);
  EXPECT_EQ(none.silentFrom(pc98::milliseconds(1000)), 0);
  // Held on without decay: still sounding at the limit.
  songtools::FmRelease held;
  for (const Write& w : voice(7, 0, 31, 0, 0, 0x0F, -1))
    held.write(w.sample * 18'031, w.reg, w.value);
  EXPECT_EQ(held.silentFrom(pc98::milliseconds(1000)), pc98::milliseconds(1000));
  // An SSG-EG envelope is not followed.
  songtools::FmRelease ssg;
  for (const Write& w : voice(7, 0, 31, 0, 0, 0x0F, 20000))
    ssg.write(w.sample * 18'031, w.reg, w.value);
  ssg.write(0, 0x9C, 0x08);
  ssg.silentFrom(pc98::milliseconds(1000));
  EXPECT_FALSE(ssg.exact());
}

}  // namespace
