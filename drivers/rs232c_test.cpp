/*
 * Runs the serial MIDI driver against a recording machine and compares its port writes, as text
 * and in order, with the expected sequences. The status port is scripted by a count of readings
 * rather than by time, matching how the driver bounds its waits. The handlers look at the
 * fixture's fields on each access, so a test sets the fields first and then calls the driver. The
 * reading count runs on between calls, which is why tests zero it before measuring.
 */
#include "drivers/rs232c.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

class SerialDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    machine_.onIn = [this](uint16_t port) -> uint8_t {
      if (port != PortSerialControl) return 0xFF;
      ++statusReadings_;
      uint8_t s = txEmpty_ ? serialTxEmpty : 0;
      // The count is raised before this comparison: with busyReadings_ at 254, reading 255 is the
      // first to show TxRDY, the last one serialWriteByte allows.
      if (statusReadings_ > busyReadings_) s |= serialTxReady;
      return s;
    };
    machine_.onReadMemory = [this](uint16_t segment, uint16_t offset) -> uint8_t {
      // Any other address reads 0, which would select 512, so a read from the wrong place fails
      // the 416 cases.
      return segment == 0 && offset == 0x0501 ? biosByte_ : 0;
    };
  }
  std::vector<std::string> writes() const { return machine_.writeCalls(); }

  pc98::RecordingMachine machine_;
  int statusReadings_ = 0;
  int busyReadings_ = 0;
  bool txEmpty_ = false;
  uint8_t biosByte_ = 0;
};

TEST_F(SerialDriver, RateFollowsTheTimerClockOfTheBiosByte) {
  struct Case {
    uint8_t bios;
    int16_t base;
    const char* low;
  };
  // 0xFF and 0x7F show that bit 7 alone decides. Integer division by 100 gives the count: 416
  // becomes 4 and 512 becomes 5.
  const Case cases[] = {{0x80, 416, "out 75 04"},
                        {0xFF, 416, "out 75 04"},
                        {0x00, 512, "out 75 05"},
                        {0x7F, 512, "out 75 05"}};
  for (const Case& c : cases) {
    biosByte_ = c.bios;
    machine_.clearCalls();
    EXPECT_EQ(serialBaseDivisor(), c.base);
    serialSetBaudRate();
    EXPECT_EQ(writes(), (std::vector<std::string>{"out 77 b6", c.low, "out 75 00"}));
  }
}

TEST_F(SerialDriver, InitialisationOrder) {
  serialInit();
  // The mode 4e must directly follow the reset 40, because the i8251 takes the first control byte
  // after a reset as its mode.
  EXPECT_EQ(writes(), (std::vector<std::string>{"out 32 00", "out 32 00", "out 32 00", "out 32 40",
                                                "out 32 4e", "out 32 35", "out 77 b6", "out 75 05",
                                                "out 75 00"}));
}

TEST_F(SerialDriver, WriteAndSendBounds) {
  struct Case {
    int busy;
    int16_t write;
    int readings;
  };
  const Case cases[] = {{0, 0, 1}, {254, 0, 255}, {255, -1, 255}};
  for (const Case& c : cases) {
    statusReadings_ = 0;
    busyReadings_ = c.busy;
    machine_.clearCalls();
    EXPECT_EQ(serialWriteByte(0xFF), c.write) << c.busy;
    EXPECT_EQ(statusReadings_, c.readings);
    EXPECT_EQ(writes().size(), c.write == 0 ? 1u : 0u);
  }

  const uint8_t bytes[] = {0xFF, 0x41};
  statusReadings_ = 0;
  busyReadings_ = 1 << 30;
  EXPECT_EQ(serialSendBytes(bytes, 2), -1);  // a failed 0xFF is not taken as sent
  EXPECT_EQ(statusReadings_, 256 * 255);

  machine_.clearCalls();
  statusReadings_ = 0;
  // Two attempts use up 510 readings; the third succeeds at reading 601.
  busyReadings_ = 600;  // the first byte goes on its third attempt
  EXPECT_EQ(serialSendBytes(bytes, 2), 0);
  EXPECT_EQ(writes(), (std::vector<std::string>{"out 30 ff", "out 30 41"}));

  statusReadings_ = 0;
  EXPECT_EQ(serialSendBytes(bytes, 0), 0);
  EXPECT_EQ(statusReadings_, 0);
}

TEST_F(SerialDriver, DetectionLooksAtTheTransmitterRightAfterTheReset) {
  // Busy transmitter: present, and the whole message went out.
  EXPECT_EQ(serialDetect(), 0);
  std::vector<std::string> sent;
  for (const auto& w : writes()) {
    if (w.rfind("out 30 ", 0) == 0) sent.push_back(w.substr(7));
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"f0", "41", "10", "42", "12", "40", "00", "7f", "00",
                                            "41", "f7"}));
  // The verdict must come from a status reading made after the last data byte.
  EXPECT_EQ(machine_.calls.back(), "in 32");

  // Nothing takes the bytes and the transmitter is empty: absent.
  txEmpty_ = true;
  // The send gives up on its first byte, but serialDetect ignores that result and decides by
  // TxEMPTY alone.
  busyReadings_ = 1 << 30;
  EXPECT_EQ(serialDetect(), -1);
}

}  // namespace
