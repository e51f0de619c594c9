// The YM2203 on the bus: busy timing, the writes it hands on, the log.
#include "machine/ym2203/ym2203.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pc98 {
namespace {

// One write as the chip hands it on; the defaulted equality lets whole lists be compared, order
// and times included.
struct Received {
  Time when;
  uint8_t reg;
  int value;
  bool operator==(const Received&) const = default;
};

// Stands in for the sound model and keeps the calls in order of arrival.
struct RecordingSink : FmWriteSink {
  std::vector<Received> writes;
  void fmWrite(Time when, uint8_t reg, int value) override { writes.push_back({when, reg, value}); }
};

TEST(Ym2203Device, BusyAfterEachWriteForTheDataSheetTime) {
  struct Case {
    const char* what;
    uint8_t reg;
    bool data;
    Time busy;  // ns
  };
  // Times are rounded up to whole nanoseconds: 83 clocks at 3.9936 MHz are about 20783.3 ns, hence
  // 20784.
  const Case cases[] = {
      {"address", 0x40, false, 4257},                                         // 17 clocks
      {"data 21-9E", 0x40, true, 20784},                                      // 83 clocks
      {"data key on", 0x28, true, 20784}, {"data A0-B6", 0xA4, true, 11769},  // 47 clocks
      {"data SSG", 0x07, true, 0},
  };
  for (const Case& c : cases) {
    Ym2203 chip;
    const Time t = microseconds(1000);
    // 100 microseconds outlast the address wait of 4257 ns, so the chip is idle again at t and the
    // second write alone sets the time measured.
    chip.write(PortFmStatus, c.reg, t - microseconds(100));  // address written long before
    chip.write(c.data ? PortFmData : PortFmStatus, c.reg, t);
    // With no busy time, t - 1 would lie before the write, so there is no last busy moment to
    // check.
    if (c.busy > 0) {
      EXPECT_EQ(chip.read(PortFmStatus, t + c.busy - 1), 0x80) << c.what;
      EXPECT_TRUE(chip.waiting(PortFmStatus, t + c.busy - 1)) << c.what;
    }
    // The end is exclusive: busy at one nanosecond before it, free at the very moment.
    EXPECT_EQ(chip.read(PortFmStatus, t + c.busy), 0x00) << c.what;
    EXPECT_FALSE(chip.waiting(PortFmStatus, t + c.busy)) << c.what;
    // The data port does not wait even at the moment of the write.
    EXPECT_FALSE(chip.waiting(PortFmData, t)) << c.what;
  }
}

TEST(Ym2203Device, AnAddressWriteDoesNotCutADataBusyShort) {
  Ym2203 chip;
  chip.write(PortFmStatus, 0x40, 0);
  chip.write(PortFmData, 0x10, 10'000);
  chip.write(PortFmStatus, 0x41, 11'000);
  // The data write keeps the chip busy until 30784 ns. The address write alone would end at 15257,
  // so a busy status at 30000 shows that the later end was kept.
  EXPECT_EQ(chip.read(PortFmStatus, 10'000 + 20'000), 0x80);
}

TEST(Ym2203Device, HandsOnDataWritesAndThePrescalerSelect) {
  RecordingSink sink;
  Ym2203 chip(&sink);
  std::vector<Received> logged;
  chip.setWriteHook([&](Time when, uint8_t reg, int value) {
    logged.push_back({when, reg, value});
  });
  chip.write(PortFmStatus, 0x2D, 100);  // acts alone
  chip.write(PortFmStatus, 0xA4, 200);
  chip.write(PortFmData, 0x22, 300);
  chip.write(PortFmStatus, 0x30, 400);  // an address without data does nothing
  chip.write(PortFmStatus, 0x28, 500);
  chip.write(PortFmData, 0xF1, 600);
  // The writes are 100 ns apart, well inside the busy times, and are still handed on: being busy
  // does not refuse a write. Each data write carries its own moment and the register addressed
  // last, so 0x30, replaced by 0x28 before data came, leaves no entry.
  const std::vector<Received> expected = {{100, 0x2D, -1}, {300, 0xA4, 0x22}, {600, 0x28, 0xF1}};
  EXPECT_EQ(sink.writes, expected);
  EXPECT_EQ(logged, expected);
}

TEST(Ym2203Device, ReadsBackSsgRegisters) {
  Ym2203 chip;
  chip.write(PortFmStatus, 0x07, 0);
  chip.write(PortFmData, 0x3E, 0);
  EXPECT_EQ(chip.read(PortFmData, 100'000), 0x3E);
  // Moving the address off the SSG registers changes what the data port returns, though the stored
  // 0x3E is untouched.
  chip.write(PortFmStatus, 0x40, 200'000);
  EXPECT_EQ(chip.read(PortFmData, 300'000), 0xFF);
}

TEST(Ym2203Device, LogLines) {
  // Nanoseconds are cut, not rounded, to microseconds: 1234567.891 becomes 1234567, and 999 ns
  // becomes 0.
  EXPECT_EQ(fmLogLine(1'234'567'891, 0x28, 0xF1), "1234567 28 f1\n");
  EXPECT_EQ(fmLogLine(999, 0x2D, -1), "0 2d -\n");
  EXPECT_EQ(fmLogLine(microseconds(5), 0xA0, 0x0A), "5 a0 0a\n");
}

}  // namespace
}  // namespace pc98
