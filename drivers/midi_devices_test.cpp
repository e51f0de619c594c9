// The MIDI drivers against the device models on the software PC-9801,
// whose time runs one I/O cycle for every status read that finds a device
// not ready.
#include <gtest/gtest.h>

#include <vector>

#include "base/hardware.hpp"
#include "drivers/mpu401.hpp"
#include "drivers/rs232c.hpp"
#include "machine/machine.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/serial/i8251.hpp"

namespace {

struct Wire : pc98::MidiOut {
  std::vector<std::pair<pc98::Time, int>> bytes;
  void midiByte(pc98::Time when, uint8_t byte) override { bytes.push_back({when, byte}); }
};

// Stands in front of a board on the machine's bus and counts the reads
// that reach it.
struct CountedReads : pc98::PortDevice {
  pc98::PortDevice* board = nullptr;
  long reads = 0;
  uint8_t read(uint16_t port, pc98::Time now) override {
    ++reads;
    return board->read(port, now);
  }
  void write(uint16_t port, uint8_t value, pc98::Time now) override {
    board->write(port, value, now);
  }
  bool waiting(uint16_t port, pc98::Time now) const override { return board->waiting(port, now); }
};

// The software PC-9801 with the serial port and, unless told otherwise,
// the MPU-401 board, both putting out to one wire.
struct Bus {
  explicit Bus(bool mpu = true, bool serialMidi = false) : machine(boards(mpu, serialMidi)) {
    if (mpu) {
      machine.mpu401()->out = &wire;
      counted.board = machine.mpu401();
      machine.attachPorts(counted, {pc98::PortMpuData, pc98::PortMpuStatus});
    }
    machine.serialPort()->out = &wire;
    attachMachine(&machine);
  }
  ~Bus() { attachMachine(nullptr); }
  static pc98::MachineConfig boards(bool mpu, bool serialMidi) {
    pc98::MachineConfig config;
    config.mpu401 = mpu;
    config.serialPort = true;
    config.serialMidi = serialMidi;
    return config;
  }
  pc98::Time now() const { return machine.now(); }

  Wire wire;
  pc98::Machine machine;
  CountedReads counted;
};

TEST(DriversOnModels, MpuDetectionAndAFullFifo) {
  {
    Bus without(false);
    EXPECT_EQ(mpuDetect(), -1);
  }
  Bus bus;
  EXPECT_EQ(mpuDetect(), 0);
  EXPECT_TRUE(bus.machine.mpu401()->uartMode);
  EXPECT_EQ(bus.now(), 0);

  // 128 note-offs: the FIFO takes the first 32 bytes at once, the rest at
  // the MIDI rate, every byte delivered.
  std::vector<uint8_t> offs;
  for (int n = 0; n < 128; ++n) offs.insert(offs.end(), {0x90, uint8_t(n), 0});
  EXPECT_EQ(mpuSendBytes(offs.data(), int(offs.size())), 0);
  ASSERT_EQ(bus.wire.bytes.size(), offs.size());
  for (size_t i = 0; i < offs.size(); ++i) EXPECT_EQ(bus.wire.bytes[i].second, offs[i]);
  EXPECT_EQ(bus.wire.bytes[31].first, 0);
  const pc98::Time expected = (384 - pc98::mpuFifoBytes) * pc98::midiByteTime;
  EXPECT_NEAR(double(bus.now()), double(expected), double(pc98::microseconds(2) * 384));
}

TEST(DriversOnModels, StalledMpuIsGivenUpAfterItsBounds) {
  Bus bus;
  mpuDetect();
  bus.machine.mpu401()->stalled = true;
  bus.counted.reads = 0;
  const uint8_t bytes[] = {0x90, 0x3C, 0x4F};
  EXPECT_EQ(mpuSendBytes(bytes, 3), -1);
  EXPECT_EQ(bus.counted.reads, 256 * 255);
  EXPECT_EQ(bus.now(), 256 * 255 * pc98::ioCycle);
  EXPECT_TRUE(bus.wire.bytes.empty());
}

TEST(DriversOnModels, SerialDetectionSeesTheTransmitterBusyOnlyWithAnInterface) {
  {
    Bus bus(true, true);
    EXPECT_EQ(serialDetect(), 0);
    EXPECT_EQ(bus.machine.timer().counterDivisor(2), 5u);
    ASSERT_EQ(bus.wire.bytes.size(), 11u);
    // Two bytes go at once (shift register and buffer), then one a
    // character time: 10 bits x 16 x 5 / 2.4576 MHz.
    const pc98::Time frame = bus.machine.serialPort()->frameTime();
    EXPECT_EQ(frame, 325'521);
    EXPECT_EQ(bus.wire.bytes[1].first, 0);
    EXPECT_NEAR(double(bus.wire.bytes[10].first), double(9 * frame), double(9 * pc98::ioCycle));
  }
  Bus bus(true, false);
  EXPECT_EQ(serialDetect(), -1);
  EXPECT_TRUE(bus.wire.bytes.empty());
  // The first byte's attempts, then the status read that finds TxEMPTY.
  EXPECT_EQ(bus.now(), (256 * 255 + 1) * pc98::ioCycle);
}

}  // namespace
