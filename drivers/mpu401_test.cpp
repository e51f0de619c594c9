#include "drivers/mpu401.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

// A board scripted by the number of status readings: it becomes writable
// after `busyReadings` readings and answers `answer` on the data port.
class MpuDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&machine_);
    machine_.onIn = [this](uint16_t port) -> uint8_t {
      if (port == PortMpuStatus) {
        ++statusReadings_;
        if (absent_) return 0xFF;
        uint8_t s = 0;
        if (statusReadings_ <= busyReadings_) s |= mpuStatusNotWritable;
        if (!dataWaiting_) s |= mpuStatusNotReadable;
        return s;
      }
      if (port == PortMpuData) return answer_;
      return 0xFF;
    };
  }
  int count(const std::string& call) const {
    return int(std::count(machine_.calls.begin(), machine_.calls.end(), call));
  }
  std::vector<std::string> writes() const { return machine_.writeCalls(); }

  pc98::RecordingMachine machine_;
  int statusReadings_ = 0;
  int busyReadings_ = 0;
  bool absent_ = false;
  bool dataWaiting_ = true;
  uint8_t answer_ = mpuAcknowledge;
};

TEST_F(MpuDriver, WaitsAreBoundedBy255Readings) {
  struct Case {
    int busy;
    int16_t result;
    int readings;
  };
  const Case cases[] = {{0, 0, 1}, {254, 0, 255}, {255, -1, 255}, {10000, -1, 255}};
  for (const Case& c : cases) {
    statusReadings_ = 0;
    busyReadings_ = c.busy;
    EXPECT_EQ(mpuWaitWritable(), c.result) << c.busy;
    EXPECT_EQ(statusReadings_, c.readings) << c.busy;
  }
  dataWaiting_ = false;
  statusReadings_ = 0;
  EXPECT_EQ(mpuWaitReadable(), -1);
  EXPECT_EQ(statusReadings_, 255);
}

TEST_F(MpuDriver, WriteDataReportsSuccessApartFromTheByte) {
  EXPECT_EQ(mpuWriteData(0xFF), 0);
  EXPECT_EQ(writes(), (std::vector<std::string>{"out e0d0 ff"}));
  busyReadings_ = 1 << 30;
  EXPECT_EQ(mpuWriteData(0x90), -1);
  EXPECT_EQ(writes().size(), 1u);  // nothing written when never writable
}

TEST_F(MpuDriver, SendRetriesEachByteUpTo256Times) {
  const uint8_t bytes[] = {0x90, 0xFF, 0x3C};
  // Busy for 300 readings: the first byte fails once and goes on the
  // second attempt; the others go at once.
  busyReadings_ = 300;
  EXPECT_EQ(mpuSendBytes(bytes, 3), 0);
  EXPECT_EQ(writes(), (std::vector<std::string>{"out e0d0 90", "out e0d0 ff", "out e0d0 3c"}));

  // Never writable: 256 attempts of 255 readings on the first byte, then
  // the run is given up.
  machine_.clearCalls();
  statusReadings_ = 0;
  busyReadings_ = 1 << 30;
  EXPECT_EQ(mpuSendBytes(bytes, 3), -1);
  EXPECT_EQ(statusReadings_, 256 * 255);
  EXPECT_TRUE(writes().empty());

  // A failed 0xFF is a failure like any other byte.
  machine_.clearCalls();
  const uint8_t reset[] = {0xFF};
  EXPECT_EQ(mpuSendBytes(reset, 1), -1);
  EXPECT_TRUE(writes().empty());

  statusReadings_ = 0;
  EXPECT_EQ(mpuSendBytes(bytes, 0), 0);
  EXPECT_EQ(statusReadings_, 0);
}

TEST_F(MpuDriver, CommandWaitsForTheAcknowledge) {
  EXPECT_EQ(mpuCommand(mpuCommandUartMode), 0x3F);
  EXPECT_EQ(writes(), (std::vector<std::string>{"out e0d2 3f"}));

  // A board that answers something else: 255 data reads, then failure; the
  // command is written even when the board never became writable.
  machine_.clearCalls();
  answer_ = 0x00;
  busyReadings_ = 1 << 30;
  EXPECT_EQ(mpuCommand(mpuCommandReset), -1);
  EXPECT_EQ(count("in e0d0"), 255);
  EXPECT_EQ(writes(), (std::vector<std::string>{"out e0d2 ff"}));
}

TEST_F(MpuDriver, DetectionDecidesByTheFirstStatusReading) {
  absent_ = true;
  EXPECT_EQ(mpuDetect(), -1);
  EXPECT_EQ(statusReadings_, 1);
  EXPECT_TRUE(writes().empty());

  absent_ = false;
  EXPECT_EQ(mpuDetect(), 0);
  EXPECT_EQ(writes(), (std::vector<std::string>{"out e0d2 ff", "out e0d2 3f"}));

  // No acknowledge at all: still present.
  machine_.clearCalls();
  answer_ = 0x12;
  EXPECT_EQ(mpuDetect(), 0);
  EXPECT_EQ(count("in e0d0"), 2 * 255);
}

}  // namespace
