// The MIDI drivers against the device models, on a bus whose time runs one
// I/O cycle for every status read that finds a device not ready.
#include <gtest/gtest.h>

#include <vector>

#include "base/hardware.hpp"
#include "drivers/mpu401.hpp"
#include "drivers/rs232c.hpp"
#include "machine/mpu401/mpu401.hpp"
#include "machine/serial/i8251.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

struct Wire : pc98::MidiOut {
  std::vector<std::pair<pc98::Time, int>> bytes;
  void midiByte(pc98::Time when, uint8_t byte) override { bytes.push_back({when, byte}); }
};

class Bus : public pc98::RecordingMachine {
 public:
  Bus() {
    recordPortReads = false;
    serial.clock.divisor = [this] { return counter2; };
    serial.clock.inputClockHz = [] { return 2'457'600.0; };
  }
  uint8_t in(uint16_t port) override {
    pc98::PortDevice* d = device(port);
    if (!d) return 0xFF;
    ++reads;
    const uint8_t v = d->read(port, now);
    if (d->waiting(port, now)) now += pc98::ioCycle;
    return v;
  }
  void out(uint16_t port, uint8_t value) override {
    if (port == 0x75) {
      counter2 = lowNext ? value : (counter2 & 0xFF) | uint32_t(value) << 8;
      lowNext = !lowNext;
    }
    if (pc98::PortDevice* d = device(port)) d->write(port, value, now);
  }
  uint8_t readMemory(uint16_t, uint16_t) override { return 0; }

  pc98::PortDevice* device(uint16_t port) {
    if ((port == 0xE0D0 || port == 0xE0D2) && mpuPresent) return &mpu;
    if (port == 0x30 || port == 0x32) return &serial;
    return nullptr;
  }

  pc98::Mpu401 mpu;
  pc98::I8251 serial;
  bool mpuPresent = true;
  pc98::Time now = 0;
  long reads = 0;
  uint32_t counter2 = 0;
  bool lowNext = true;
};

class DriversOnModels : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&bus);
    bus.mpu.out = &wire;
    bus.serial.out = &wire;
  }
  Bus bus;
  Wire wire;
};

TEST_F(DriversOnModels, MpuDetectionAndAFullFifo) {
  bus.mpuPresent = false;
  EXPECT_EQ(mpuDetect(), -1);
  bus.mpuPresent = true;
  EXPECT_EQ(mpuDetect(), 0);
  EXPECT_TRUE(bus.mpu.uartMode);
  EXPECT_EQ(bus.now, 0);

  // 128 note-offs: the FIFO takes the first 32 bytes at once, the rest at
  // the MIDI rate, every byte delivered.
  std::vector<uint8_t> offs;
  for (int n = 0; n < 128; ++n) offs.insert(offs.end(), {0x90, uint8_t(n), 0});
  EXPECT_EQ(mpuSendBytes(offs.data(), int(offs.size())), 0);
  ASSERT_EQ(wire.bytes.size(), offs.size());
  for (size_t i = 0; i < offs.size(); ++i) EXPECT_EQ(wire.bytes[i].second, offs[i]);
  EXPECT_EQ(wire.bytes[31].first, 0);
  const pc98::Time expected = (384 - pc98::mpuFifoBytes) * pc98::midiByteTime;
  EXPECT_NEAR(double(bus.now), double(expected), double(pc98::microseconds(2) * 384));
}

TEST_F(DriversOnModels, StalledMpuIsGivenUpAfterItsBounds) {
  mpuDetect();
  bus.mpu.stalled = true;
  bus.reads = 0;
  const uint8_t bytes[] = {0x90, 0x3C, 0x4F};
  EXPECT_EQ(mpuSendBytes(bytes, 3), -1);
  EXPECT_EQ(bus.reads, 256 * 255);
  EXPECT_EQ(bus.now, 256 * 255 * pc98::ioCycle);
  EXPECT_TRUE(wire.bytes.empty());
}

TEST_F(DriversOnModels, SerialDetectionSeesTheTransmitterBusyOnlyWithAnInterface) {
  bus.serial.ctsActive = true;
  EXPECT_EQ(serialDetect(), 0);
  EXPECT_EQ(bus.counter2, 5u);
  ASSERT_EQ(wire.bytes.size(), 11u);
  // Two bytes go at once (shift register and buffer), then one a character
  // time: 10 bits x 16 x 5 / 2.4576 MHz.
  const pc98::Time frame = bus.serial.frameTime();
  EXPECT_EQ(frame, 325'521);
  EXPECT_EQ(wire.bytes[1].first, 0);
  EXPECT_NEAR(double(wire.bytes[10].first), double(9 * frame), double(9 * pc98::ioCycle));

  wire.bytes.clear();
  bus.serial = pc98::I8251{};
  bus.serial.clock.divisor = [this] { return bus.counter2; };
  bus.serial.out = &wire;
  bus.now = 0;
  EXPECT_EQ(serialDetect(), -1);
  EXPECT_TRUE(wire.bytes.empty());
  // The first byte's attempts, then the status read that finds TxEMPTY.
  EXPECT_EQ(bus.now, (256 * 255 + 1) * pc98::ioCycle);
}

}  // namespace
