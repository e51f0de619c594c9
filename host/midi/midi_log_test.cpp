/*
 * Tests the MIDI log from two sides: a MidiLog fed by hand, and the bytes written to the ports of
 * a machine that MachineSetup opened with log sinks. The other cases cover MidiOutputs refusing to
 * open, with the message it gives, and a machine opened with default options. Log files are read
 * back as text after closing, since the last line may still be in progress until then.
 */
#include "host/midi/midi_outputs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/common/machine_setup.hpp"
#include "machine/testing/recording_machine.hpp"

namespace host {
namespace {

// A file that cannot be opened gives an empty string, so a log that was not written shows up as a
// failed comparison.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MidiLog, ALinePerRunOfBytesOfOneDeviceAtOneMoment) {
  pc98::TemporaryFolder folder;
  MidiLog log;
  std::string error;
  ASSERT_TRUE(log.open(folder.file("midi.log"), error));
  const pc98::Time t = pc98::microseconds(1234560);
  // Times are in nanoseconds and the log cuts them to microseconds: 999 ns past 1234560 us still
  // belongs to that line, while 1000 ns past it starts 1234561.
  for (int b : {0x90, 0x3C, 0x4F}) log.add(t + 999, "mpu", uint8_t(b));  // same microsecond
  log.add(t + 1000, "mpu", 0xAB);
  // A change of device starts a new line even within one microsecond, and going back to the first
  // device does not rejoin its earlier line.
  log.add(t + 1000, "serial", 0xF0);
  log.add(t + 1000, "mpu", 0x0C);
  // A time earlier than the last one is written where it arrives; the log does not sort.
  log.add(0, "serial", 0x00);
  log.close();
  EXPECT_EQ(readFile(folder.file("midi.log")),
            "1234560 mpu 90 3c 4f\n"
            "1234561 mpu ab\n"
            "1234561 serial f0\n"
            "1234561 mpu 0c\n"
            "0 serial 00\n");
}

TEST(MidiDevices, BytesOfBothDevicesReachTheLog) {
  pc98::TemporaryFolder folder;
  HostOptions options;
  options.mpu = {MidiSinkChoice::Log, ""};
  options.serial = {MidiSinkChoice::Log, ""};
  options.midiLog = folder.file("out.log");
  options.fm = false;
  MachineSetup setup;
  std::string error;
  ASSERT_TRUE(setup.open(options, false, error, MachinePlacement(folder.path()))) << error;
  pc98::Mpu401* mpu = setup.machine().mpu401();
  pc98::I8251* serial = setup.machine().serialPort();
  ASSERT_NE(mpu, nullptr);
  ASSERT_NE(serial, nullptr);
  // A log sink drops its bytes but still counts as a MIDI interface on the line, so CTS is active.
  EXPECT_TRUE(serial->ctsActive);
  EXPECT_TRUE(setup.audioSources().empty());
  // The board has to be in UART mode before bytes written to its data port pass through as MIDI.
  mpu->write(pc98::PortMpuStatus, 0x3F, 0);
  mpu->write(pc98::PortMpuData, 0x90, pc98::milliseconds(5));
  mpu->write(pc98::PortMpuData, 0x3C, pc98::milliseconds(5));
  // Order matters here: the i8251 takes the first control byte after a reset as its mode and later
  // ones as commands, and it sends nothing until a command enables the transmitter.
  serial->write(pc98::PortSerialControl, 0x40, 0);
  serial->write(pc98::PortSerialControl, 0x4E, 0);
  serial->write(pc98::PortSerialControl, 0x35, 0);
  serial->write(pc98::PortSerialData, 0xF0, pc98::milliseconds(7));
  ASSERT_TRUE(setup.close(error)) << error;
  // The control writes leave no trace in the log, and 5 ms reads as 5000 microseconds.
  EXPECT_EQ(readFile(options.midiLog), "5000 mpu 90 3c\n7000 serial f0\n");
}

TEST(MidiDevices, SinksThatCannotStartAreReported) {
  struct Case {
    const char* what;
    MidiSinkChoice mpu, serial;
    std::string log;
    std::string error;  // start of the message
  };
  // In the last case the sink itself can start, so the failure comes from the log's folder alone.
  const Case cases[] = {
      {"sound font",
       {MidiSinkChoice::Synth, "/nonexistent/x.sf2"},
       {},
       "",
       "--mpu=synth: no sound font /nonexistent/x.sf2"},
      {"serial sound font",
       {},
       {MidiSinkChoice::Synth, "/nonexistent/y.sf2"},
       "",
       "--serial=synth: no sound font /nonexistent/y.sf2"},
      {"log file",
       {MidiSinkChoice::Log, ""},
       {},
       "/nonexistent/dir/midi.log",
       "cannot create the MIDI log /nonexistent/dir/midi.log"},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.mpu = c.mpu;
    options.serial = c.serial;
    options.midiLog = c.log;
    MidiOutputs outputs;
    std::string error;
    EXPECT_FALSE(outputs.open(options, error)) << c.what;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what;
  }
}

// The serial port exists even without a sink, but its CTS stays inactive, whereas the MPU-401 is
// left out altogether.
TEST(MidiDevices, NoSinkNoBoardNoInterface) {
  pc98::TemporaryFolder folder;
  MachineSetup setup;
  std::string error;
  ASSERT_TRUE(setup.open(HostOptions{}, false, error, MachinePlacement(folder.path()))) << error;
  EXPECT_EQ(setup.machine().mpu401(), nullptr);
  ASSERT_NE(setup.machine().serialPort(), nullptr);
  EXPECT_FALSE(setup.machine().serialPort()->ctsActive);
}

}  // namespace
}  // namespace host
