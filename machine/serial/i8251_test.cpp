#include "machine/serial/i8251.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pc98 {
namespace {

struct Wire : MidiOut {
  std::vector<std::pair<Time, int>> bytes;
  void midiByte(Time when, uint8_t byte) override { bytes.push_back({when, byte}); }
};

class SerialModel : public ::testing::Test {
 protected:
  void SetUp() override {
    port.out = &wire;
    port.clock.divisor = [this] { return divisor; };
    port.clock.inputClockHz = [this] { return clockHz; };
  }
  void control(std::initializer_list<int> bytes) {
    for (int b : bytes) port.write(PortSerialControl, uint8_t(b), 0);
  }
  // The set-up the MIDI driver writes.
  void setUpForMidi() { control({0x00, 0x00, 0x00, 0x40, 0x4E, 0x35}); }
  uint8_t status(Time t) { return port.read(PortSerialControl, t); }

  I8251 port;
  Wire wire;
  uint32_t divisor = 5;
  double clockHz = 2'457'600;
};

TEST_F(SerialModel, DummyWritesBringEitherStateToTheMode) {
  // From power-on the zeros are a synchronous mode and its two sync
  // characters; once set up they are commands. Either way the reset that
  // follows makes 0x4E the mode.
  setUpForMidi();
  EXPECT_EQ(port.mode, 0x4E);
  EXPECT_EQ(port.command, 0x35);
  EXPECT_EQ(port.expect, I8251::Expect::Command);
  setUpForMidi();
  EXPECT_EQ(port.mode, 0x4E);
  EXPECT_EQ(port.command, 0x35);
  // A synchronous mode with a single sync character takes one.
  control({0x40, 0x80, 0x16});
  EXPECT_EQ(port.expect, I8251::Expect::Command);
}

TEST_F(SerialModel, CharacterTimeFollowsCounter2) {
  setUpForMidi();
  struct Case {
    uint32_t divisor;
    double clock;
    Time frame;
  };
  // 10 bits x 16 x divisor / clock.
  const Case cases[] = {
      {5, 2'457'600, 325'521}, {4, 1'996'800, 320'513}, {512, 2'457'600, 33'333'333}};
  for (const Case& c : cases) {
    divisor = c.divisor;
    clockHz = c.clock;
    EXPECT_EQ(port.frameTime(), c.frame);
  }
}

TEST_F(SerialModel, ConnectedInterfaceTakesBytesAtTheLineRate) {
  port.ctsActive = true;
  setUpForMidi();
  const Time frame = port.frameTime();
  EXPECT_EQ(status(0), serialStatusTxReady | serialStatusTxEmpty);
  port.write(PortSerialData, 0xF0, 0);  // straight into the shift register
  EXPECT_EQ(status(0), serialStatusTxReady);
  port.write(PortSerialData, 0x41, 0);  // waits in the buffer
  EXPECT_EQ(status(0), 0);
  EXPECT_TRUE(port.waiting(PortSerialControl, frame - 1));
  EXPECT_EQ(status(frame), serialStatusTxReady);
  EXPECT_EQ(status(2 * frame - 1), serialStatusTxReady);
  EXPECT_EQ(status(2 * frame), serialStatusTxReady | serialStatusTxEmpty);
  EXPECT_EQ(wire.bytes, (std::vector<std::pair<Time, int>>{{0, 0xF0}, {0, 0x41}}));
}

TEST_F(SerialModel, WithoutAnInterfaceNothingIsTaken) {
  setUpForMidi();
  for (Time t : {Time(0), Time(1'000'000), Time(1'000'000'000)}) {
    EXPECT_EQ(status(t), serialStatusTxEmpty);
    EXPECT_TRUE(port.waiting(PortSerialControl, t));
  }
}

TEST_F(SerialModel, TransmitterDisabledTakesNothing) {
  port.ctsActive = true;
  control({0x40, 0x4E, 0x34});  // receive only
  EXPECT_EQ(status(0), serialStatusTxEmpty);
}

}  // namespace
}  // namespace pc98
