#include "machine/mpu401/mpu401.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace pc98 {
namespace {

struct Wire : MidiOut {
  std::vector<std::pair<Time, int>> bytes;
  void midiByte(Time when, uint8_t byte) override { bytes.push_back({when, byte}); }
};

class Mpu401Model : public ::testing::Test {
 protected:
  // The board holds a bare pointer to wire. Both belong to the fixture, which gtest builds anew
  // for each test, so nothing carries over.
  void SetUp() override { board.out = &wire; }
  uint8_t status(Time t = 0) { return board.read(PortMpuStatus, t); }
  void command(uint8_t c) { board.write(PortMpuStatus, c, 0); }
  Mpu401 board;
  Wire wire;
};

TEST_F(Mpu401Model, ResetAndUartModeAreAcknowledged) {
  EXPECT_EQ(status() & 0xC0, mpuNoReply);  // writable, nothing to read
  command(mpuReset);
  // Both flags are active low: 0 means a reply waits and a byte can be taken.
  EXPECT_EQ(status() & 0xC0, 0);
  EXPECT_EQ(board.read(PortMpuData, 0), mpuAck);
  EXPECT_EQ(status() & mpuNoReply, mpuNoReply);

  board.write(PortMpuData, 0x90, 0);  // not yet in UART mode: not passed on
  EXPECT_TRUE(wire.bytes.empty());
  command(mpuUartMode);
  EXPECT_EQ(board.read(PortMpuData, 0), mpuAck);
  board.write(PortMpuData, 0x90, 5000);
  board.write(PortMpuData, 0x3C, 5000);
  EXPECT_EQ(wire.bytes, (std::vector<std::pair<Time, int>>{{5000, 0x90}, {5000, 0x3C}}));

  // In UART mode only the reset is understood, and it is still acknowledged.
  command(mpuUartMode);
  EXPECT_EQ(status() & mpuNoReply, mpuNoReply);
  command(mpuReset);
  EXPECT_EQ(board.read(PortMpuData, 0), mpuAck);
  EXPECT_FALSE(board.uartMode);
}

TEST_F(Mpu401Model, FifoDrainsAtTheMidiRate) {
  command(mpuUartMode);
  for (int i = 0; i < mpuFifoBytes; ++i) board.write(PortMpuData, uint8_t(i), 0);
  EXPECT_EQ(status(0) & mpuNotWritable, mpuNotWritable);
  EXPECT_TRUE(board.waiting(PortMpuStatus, 0));
  // All 32 bytes still count at 319,999 ns; at 320,000 one has drained, and 31 < 32 makes the
  // board writable.
  EXPECT_TRUE(board.waiting(PortMpuStatus, midiByteTime - 1));
  EXPECT_FALSE(board.waiting(PortMpuStatus, midiByteTime));
  // A byte offered while the FIFO is full is not taken.
  board.write(PortMpuData, 0x77, 100);
  EXPECT_EQ(wire.bytes.size(), size_t(mpuFifoBytes));
  EXPECT_EQ(board.fifoLevel(mpuFifoBytes * midiByteTime), 0);
  EXPECT_EQ(status(mpuFifoBytes * midiByteTime) & mpuNotWritable, 0);
}

TEST_F(Mpu401Model, StalledBoardNeverTakesAByte) {
  command(mpuUartMode);
  board.stalled = true;
  // The FIFO is empty here, so the stall alone keeps the port waiting, even after a second.
  EXPECT_TRUE(board.waiting(PortMpuStatus, 1'000'000'000));
  board.write(PortMpuData, 0x90, 0);
  EXPECT_TRUE(wire.bytes.empty());
}

// The input board at its own base: received bytes wait on its data port
// behind the acknowledge, only in UART mode, and a full queue loses the
// bytes that come after.
TEST(Mpu401Input, ReceivedBytesWaitInUartModeOnly) {
  Mpu401 board;
  board.base = PortMidiInData;
  board.receive(0x90);  // not yet in UART mode: lost
  EXPECT_EQ(board.read(PortMidiInStatus, 0) & mpuNoReply, mpuNoReply);
  board.write(PortMidiInStatus, mpuReset, 0);
  board.write(PortMidiInStatus, mpuUartMode, 0);
  EXPECT_EQ(board.read(PortMidiInData, 0), mpuAck);
  EXPECT_EQ(board.read(PortMidiInData, 0), mpuAck);
  for (int b : {0x90, 0x3C, 0x64}) board.receive(uint8_t(b));
  std::vector<int> read;
  while (!(board.read(PortMidiInStatus, 0) & mpuNoReply))
    read.push_back(board.read(PortMidiInData, 0));
  EXPECT_EQ(read, (std::vector<int>{0x90, 0x3C, 0x64}));
  // The output board's ports are not this board's.
  board.write(PortMpuStatus, mpuReset, 0);
  EXPECT_TRUE(board.uartMode);

  for (size_t i = 0; i < mpuReceiveBytes + 10; ++i) board.receive(uint8_t(i & 0x7F));
  EXPECT_EQ(board.replies.size(), mpuReceiveBytes);
  EXPECT_EQ(board.replies.back(), uint8_t((mpuReceiveBytes - 1) & 0x7F));
}

}  // namespace
}  // namespace pc98
