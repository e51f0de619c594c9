// The machine as a whole: its bus, the time that port accesses and polls
// take, the host's hooks, the console's echo, and keyboard input.
#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

using pc98::Machine;
using pc98::Time;

struct LoggingDevice : pc98::PortDevice {
  std::vector<std::string> log;
  bool busy = false;
  uint8_t read(uint16_t port, Time now) override {
    log.push_back("in " + std::to_string(port) + " @" + std::to_string(now));
    return busy ? 0x40 : 0x00;
  }
  void write(uint16_t port, uint8_t value, Time now) override {
    log.push_back("out " + std::to_string(port) + "=" + std::to_string(value) + " @" +
                  std::to_string(now));
  }
  bool waiting(uint16_t, Time) const override { return busy; }
};

// A host that runs scripted actions at given moments and keeps the
// terminal's text.
struct ScriptedHost : pc98::MachineHost {
  std::multimap<Time, std::function<void(Machine&)>> actions;
  std::string terminal;
  int polls = 0;

  void poll(Machine& m, Time now) override {
    ++polls;
    while (!actions.empty() && actions.begin()->first <= now) {
      auto action = actions.begin()->second;
      actions.erase(actions.begin());
      action(m);
    }
  }
  Time nextDeadline() const override {
    return actions.empty() ? INT64_MAX : actions.begin()->first;
  }
  void terminalText(std::string_view utf8) override { terminal += utf8; }
};

TEST(MachineBus, UnclaimedPortsReadFFAndAttachedDevicesGetTheirPorts) {
  Machine m;
  EXPECT_EQ(m.in(0x1234), 0xFF);
  m.out(0x1234, 0x55);  // nobody takes it: no effect
  EXPECT_EQ(m.in(0xE0D2), 0xFF);

  LoggingDevice mpu, other;
  m.attachPorts(mpu, {0xE0D0, 0xE0D2});
  EXPECT_EQ(m.in(0xE0D2), 0x00);
  m.out(0xE0D0, 0x90);
  EXPECT_EQ(mpu.log, (std::vector<std::string>{"in 57554 @0", "out 57552=144 @0"}));
  m.attachPorts(other, {0xE0D0});  // takes the port over
  m.out(0xE0D0, 1);
  EXPECT_EQ(other.log.size(), 1u);
  EXPECT_EQ(mpu.log.size(), 2u);
}

// The boards the configuration asks for answer at their ports; those it
// does not ask for read 0xFF as on a machine without them.
TEST(MachineBoards, TheConfigurationSaysWhichBoardsAnswer) {
  struct Case {
    const char* what;
    bool mpu, serial, fm;
  };
  const Case cases[] = {
      {"bare", false, false, false},       {"MPU-401", true, false, false},
      {"serial port", false, true, false}, {"sound board", false, false, true},
      {"all", true, true, true},
  };
  for (const Case& c : cases) {
    pc98::MachineConfig config;
    config.mpu401 = c.mpu;
    config.serialPort = c.serial;
    config.fmBoard = c.fm;
    Machine m(config);
    EXPECT_EQ(m.mpu401() != nullptr, c.mpu) << c.what;
    EXPECT_EQ(m.serialPort() != nullptr, c.serial) << c.what;
    EXPECT_EQ(m.fmChip() != nullptr && m.fmSound() != nullptr, c.fm) << c.what;
    EXPECT_EQ(m.in(pc98::PortMpuStatus) != 0xFF, c.mpu) << c.what;  // ready, nothing received
    EXPECT_EQ(m.in(pc98::PortSerialControl) != 0xFF, c.serial) << c.what;
    EXPECT_EQ(m.in(pc98::PortFmStatus) != 0xFF, c.fm) << c.what;
  }
}

// The serial port's bit clock is counter 2 of the machine's own i8253, at
// the timer clock the configuration gives; the transmitter is ready
// (TxRDY) only with a MIDI interface on its line.
TEST(MachineBoards, TheSerialPortIsClockedByCounterTwo) {
  for (bool slow : {false, true}) {
    for (bool interface : {false, true}) {
      pc98::MachineConfig config;
      config.slowTimerClock = slow;
      config.serialPort = true;
      config.serialMidi = interface;
      Machine m(config);
      m.out(0x77, 0xB6);  // counter 2: low then high byte, mode 3
      m.out(0x75, 4);
      m.out(0x75, 0);
      for (int i = 0; i < 3; ++i) m.out(pc98::PortSerialControl, 0);
      m.out(pc98::PortSerialControl, 0x40);  // internal reset
      m.out(pc98::PortSerialControl, 0x4E);  // x16, 8 bits, no parity, 1 stop bit
      m.out(pc98::PortSerialControl, 0x37);  // transmit enabled
      // 10 bits of 16 clocks of 4 counts each.
      EXPECT_NEAR(double(m.serialPort()->frameTime()),
                  10 * 16 * 4 * 1e9 / (slow ? 1'996'800.0 : 2'457'600.0), 1.0)
          << slow;
      EXPECT_EQ((m.in(pc98::PortSerialControl)&0x01) != 0, interface) << interface;
    }
  }
}

TEST(MachineBus, WaitingOnADeviceAndTheDelayPortTakeTime) {
  Machine m;
  LoggingDevice chip;
  m.attachPorts(chip, {0x188, 0x18A});
  // Ready devices take no time, however often they are read.
  for (int i = 0; i < 100; ++i) m.in(0x188);
  m.out(0x18A, 1);
  EXPECT_EQ(m.now(), 0);
  // A bounded wait of 255 status reads on a device that stays busy.
  chip.busy = true;
  for (int i = 0; i < 255; ++i) m.in(0x188);
  EXPECT_EQ(m.now(), pc98::microseconds(255));
  chip.busy = false;
  for (int i = 0; i < 10; ++i) m.out(pc98::PortDelay, 0);
  EXPECT_EQ(m.now(), pc98::microseconds(255) + 10 * pc98::delayPortWrite);
  // Bytes a ready device takes all carry the same moment.
  m.out(0x18A, 2);
  m.out(0x18A, 3);
  const std::string at = " @" + std::to_string(m.now());
  EXPECT_EQ(chip.log[chip.log.size() - 2], "out 394=2" + at);
  EXPECT_EQ(chip.log.back(), "out 394=3" + at);
}

TEST(MachinePolls, APollThatFindsNothingLetsAPollStepPass) {
  Machine m;
  auto read = [&] {
    pc98::Registers r;
    r.ax = 3;
    m.int33h(r);
  };
  read();  // the first reading is new
  EXPECT_EQ(m.now(), 0);
  read();
  EXPECT_EQ(m.now(), pc98::pollStep);
  EXPECT_EQ(m.dosDirectConsoleInput(), -1);
  EXPECT_EQ(m.now(), 2 * pc98::pollStep);
  EXPECT_FALSE(m.dosKeyPending());
  EXPECT_EQ(m.now(), 3 * pc98::pollStep);
  m.typeKeys("a");
  EXPECT_TRUE(m.dosKeyPending());  // found something: no time passes
  EXPECT_EQ(m.now(), 3 * pc98::pollStep);
  EXPECT_TRUE(m.dosKeyPending());  // the same key again is nothing new
  EXPECT_EQ(m.now(), 4 * pc98::pollStep);
  EXPECT_EQ(m.dosDirectConsoleInput(), 'a');
  EXPECT_EQ(m.now(), 4 * pc98::pollStep);
}

// The keyboard BIOS's sense (INT 18h, AH 01h) is no poll: it shows the
// next byte, leaves it, and lets no time pass, with a key or without.
TEST(MachinePolls, SensingTheKeyboardTakesNoKeyAndNoTime) {
  Machine m;
  auto sense = [&] {
    pc98::Registers r;
    r.ax = 0x0100;
    m.int18h(r);
    return r;
  };
  pc98::Registers r = sense();
  EXPECT_EQ(r.bx >> 8, 0);
  EXPECT_EQ(m.now(), 0);
  m.typeKeys(" x");
  r = sense();
  EXPECT_EQ(r.bx >> 8, 1);
  EXPECT_EQ(r.ax & 0xFF, ' ');
  r = sense();
  EXPECT_EQ(r.ax & 0xFF, ' ');
  EXPECT_EQ(m.now(), 0);
  EXPECT_EQ(m.dosDirectConsoleInput(), ' ');
  EXPECT_EQ(sense().ax & 0xFF, 'x');
}

TEST(MachinePolls, TimeStopsAtTheHostsDeadlineAndInputArrivesOnTime) {
  Machine m;
  ScriptedHost host;
  m.setHost(&host);
  const Time click = 2'500'000;  // between two poll steps
  host.actions.emplace(click, [](Machine& machine) {
    machine.moveMouse(10, 20);
    machine.pressMouse(pc98::MouseLeft, true);
  });
  host.actions.emplace(click + pc98::milliseconds(50),
                       [](Machine& machine) { machine.pressMouse(pc98::MouseLeft, false); });
  pc98::Registers r;
  std::vector<Time> changes;
  uint16_t last = 0;
  while (m.now() < pc98::milliseconds(100)) {
    r.ax = 3;
    m.int33h(r);
    if (r.ax != last) changes.push_back(m.now());
    last = r.ax;
  }
  EXPECT_EQ(changes, (std::vector<Time>{click, click + pc98::milliseconds(50)}));
  EXPECT_EQ(r.cx, 10);
  // A wait on port 0x60 stops at the deadline as well.
  // (The next retrace starts at 104.7 ms.)
  host.actions.emplace(pc98::milliseconds(102), [](Machine& machine) { machine.typeKeys("k"); });
  while (!(m.in(pc98::PortCrtcStatus)&pc98::crtcVerticalRetrace)) {
  }
  EXPECT_TRUE(m.keyboard().pending());
}

// With the real clock, what each input poll that finds nothing lets the
// host wait: long while the program is idle, the poll step while it paces
// itself by the retrace or a button is held (spinners repeat then).
TEST(MachinePolls, AQuietProgramLetsTheRealClockHostWaitLonger) {
  struct IdleHost : pc98::MachineHost {
    std::vector<Time> waits;
    void idle(Time duration) override { waits.push_back(duration); }
  } host;
  pc98::MachineConfig config;
  config.realTime = true;
  Machine m(config);
  m.setHost(&host);
  auto readMouse = [&] {
    pc98::Registers r;
    r.ax = 3;
    m.int33h(r);
  };
  auto lastWait = [&] { return host.waits.empty() ? Time(-1) : host.waits.back(); };
  readMouse();  // new: no wait
  readMouse();
  EXPECT_GT(lastWait(), pc98::quietPollStep - pc98::milliseconds(5));
  EXPECT_EQ(m.dosDirectConsoleInput(), -1);
  EXPECT_GT(lastWait(), pc98::quietPollStep - pc98::milliseconds(5));

  m.in(pc98::PortCrtcStatus);  // the program watches the retrace
  EXPECT_EQ(m.dosDirectConsoleInput(), -1);
  EXPECT_LE(lastWait(), pc98::pollStep);
  EXPECT_FALSE(m.dosKeyPending());
  EXPECT_LE(lastWait(), pc98::pollStep);

  m.pressMouse(pc98::MouseLeft, true);
  std::this_thread::sleep_for(std::chrono::nanoseconds(pc98::retracePacingGone));
  readMouse();
  readMouse();
  EXPECT_LE(lastWait(), pc98::pollStep);  // a held button: the poll step
  m.pressMouse(pc98::MouseLeft, false);
  readMouse();
  readMouse();
  EXPECT_GT(lastWait(), pc98::quietPollStep - pc98::milliseconds(5));
  // No timer interrupt can run: only input can change anything, and the
  // host may sleep for it.
  EXPECT_GT(lastWait(), pc98::sleepPollStep - pc98::milliseconds(5));

  // Each of what a timer interrupt needs, and then all of them: only all
  // together keep the wait at the quiet step.
  static std::atomic<int> ticks{0};
  m.out(pc98::PortTimerControl, 0x36);  // counter 0, periodic
  m.out(pc98::PortTimerCounter0, 0x00);
  m.out(pc98::PortTimerCounter0, 0x60);
  readMouse();
  EXPECT_GT(lastWait(), pc98::sleepPollStep - pc98::milliseconds(5)) << "no handler, masked";
  m.setVector(pc98::timerInterrupt, [] { ++ticks; });
  readMouse();
  EXPECT_GT(lastWait(), pc98::sleepPollStep - pc98::milliseconds(5)) << "masked";
  m.out(pc98::PortPicMask, 0x00);
  readMouse();
  EXPECT_LE(lastWait(), pc98::quietPollStep);
  EXPECT_GT(lastWait(), pc98::quietPollStep - pc98::milliseconds(5));
  m.out(pc98::PortPicMask, 0x01);
}

// The same state told to a host on the virtual clock, which keeps it
// with a real one (the web page): only input can change what the program
// does while it holds no button, has not read the retrace for a while and
// no timer interrupt of its own can run.
TEST(MachinePolls, TheMachineTellsWhenOnlyInputMatters) {
  Machine m;
  auto readMouse = [&] {
    pc98::Registers r;
    r.ax = 3;
    m.int33h(r);
  };
  auto readFor = [&](Time duration) {
    const Time until = m.now() + duration;
    while (m.now() < until) readMouse();
  };
  readMouse();
  EXPECT_TRUE(m.waitsForInputOnly()) << "the idle editor";

  m.in(pc98::PortCrtcStatus);
  readMouse();
  EXPECT_FALSE(m.waitsForInputOnly()) << "paced by the retrace";
  readFor(pc98::retracePacingGone);
  EXPECT_TRUE(m.waitsForInputOnly()) << "the retrace left alone long enough";

  m.pressMouse(pc98::MouseRight, true);
  readMouse();
  EXPECT_FALSE(m.waitsForInputOnly()) << "a held button repeats";
  m.pressMouse(pc98::MouseRight, false);
  readMouse();
  EXPECT_TRUE(m.waitsForInputOnly());

  m.out(pc98::PortTimerControl, 0x36);  // counter 0, periodic
  m.out(pc98::PortTimerCounter0, 0x00);
  m.out(pc98::PortTimerCounter0, 0x60);
  m.setVector(pc98::timerInterrupt, [] {});
  readMouse();
  EXPECT_TRUE(m.waitsForInputOnly()) << "its request masked";
  m.out(pc98::PortPicMask, 0x00);
  readMouse();
  EXPECT_FALSE(m.waitsForInputOnly()) << "the program's timer interrupt runs";
  m.out(pc98::PortPicMask, 0x01);
  readMouse();
  EXPECT_TRUE(m.waitsForInputOnly());
}

// What the window compares the screen after: the calls that may change
// it count, the polls that find nothing new do not.
TEST(MachineShownChanges, CountTheCallsThatMayChangeTheScreen) {
  Machine m;
  ScriptedHost host;
  m.setHost(&host);
  auto mouse = [&](uint16_t ax) {  // INT 33h
    pc98::Registers r{};
    r.ax = ax;
    m.int33h(r);
  };
  auto crtBios = [&](uint16_t ax) {  // INT 18h
    pc98::Registers r{};
    r.ax = ax;
    m.int18h(r);
  };
  auto counts = [&](const char* what, bool changes, const std::function<void()>& call) {
    const uint64_t before = m.shownChanges();
    call();
    EXPECT_EQ(m.shownChanges() != before, changes) << what;
  };
  counts("reading the mouse the first time", true, [&] { mouse(3); });
  counts("reading it again, unchanged", false, [&] { mouse(3); });
  m.moveMouse(100, 100);
  counts("reading it moved", true, [&] { mouse(3); });
  counts("the key test", false, [&] { m.dosKeyPending(); });
  counts("a console read", false, [&] { m.dosDirectConsoleInput(); });
  counts("the retrace bit", false, [&] { m.in(pc98::PortCrtcStatus); });
  counts("showing the pointer", true, [&] { mouse(1); });
  counts("a drawing plane", true, [&] { m.plane(0)[0] = 0xFF; });
  counts("a port", true, [&] { m.out(0xA8, 3); });
  counts("the CRT BIOS", true, [&] { crtBios(0x0C00); });
  counts("sensing the keyboard", false, [&] { crtBios(0x0100); });
  counts("console text", true, [&] { m.dosWriteConsole("a", 1); });
  counts("the pointer moved by the host", true, [&] { m.moveMouse(10, 10); });
}

TEST(MachineConsole, TextReachesTheTerminalOnlyWhileTheGraphicsAreOff) {
  Machine m;
  ScriptedHost host;
  m.setHost(&host);
  const std::string message = "\x8f\x49\x1b[2;1H\xcf\xb3\xbd\n";  // 終, a cursor move, ﾏｳｽ
  m.dosWriteConsole(message.data(), message.size());
  EXPECT_EQ(host.terminal, "終ﾏｳｽ\n");
  m.out(pc98::PortGdcCommand, 0x0D);
  m.dosWriteConsole("on screen only", 14);
  EXPECT_EQ(host.terminal, "終ﾏｳｽ\n");
  m.out(pc98::PortGdcCommand, 0x0C);
  m.dosWriteConsole("TAVRI.EXE Ver.1.06\n", 19);
  EXPECT_EQ(host.terminal, "終ﾏｳｽ\nTAVRI.EXE Ver.1.06\n");
  EXPECT_EQ(m.textRows().substr(0, 4), "終\n");
}

TEST(MachineConsole, LineInputIsEchoedAndEditedAsTyped) {
  Machine m;
  ScriptedHost host;
  m.setHost(&host);
  // Typed over time: "SONX", BS, "G" and a full-width 音, Return.
  host.actions.emplace(pc98::milliseconds(10),
                       [](Machine& machine) { machine.typeKeys("SONX\b"); });
  host.actions.emplace(pc98::milliseconds(20),
                       [](Machine& machine) { machine.typeKeys("G\x89\xb9\r"); });
  const std::string prompt = "\x1b[13;31Hfilename : ";
  m.dosWriteConsole(prompt.data(), prompt.size());
  char line[16];
  EXPECT_EQ(m.dosReadLine(line, sizeof line), 6);
  EXPECT_EQ(std::string(line), "SONG\x89\xb9");
  EXPECT_EQ(m.now(), pc98::milliseconds(20));
  std::string rows = m.textRows();
  const size_t row13 = [&] {
    size_t at = 0;
    for (int i = 0; i < 12; ++i) at = rows.find('\n', at) + 1;
    return at;
  }();
  EXPECT_EQ(rows.substr(row13, rows.find('\n', row13) - row13),
            std::string(30, ' ') + "filename : SONG音");
  // At most size - 1 bytes are kept; a double-byte character that does not
  // fit is refused whole.
  m.typeKeys("ABCD\x89\xb9XY\r");
  char small[6];
  EXPECT_EQ(m.dosReadLine(small, sizeof small), 5);
  EXPECT_EQ(std::string(small), "ABCDX");
}

TEST(MachineConsole, StandardInputHandsOutATypedLineByteByByte) {
  Machine m;
  m.typeKeys("y\r");
  EXPECT_EQ(m.dosReadStandardInput(), 'y');
  EXPECT_EQ(m.dosReadStandardInput(), '\n');
  m.typeKeys("\r");
  EXPECT_EQ(m.dosReadStandardInput(), '\n');
}

TEST(MachineMemoryAndVectors, BiosByteAndVectorTable) {
  Machine m;
  EXPECT_EQ(m.readMemory(0, 0x0400), 0);
  EXPECT_EQ(m.getVector(0x08), &pc98::systemTimerHandler);
  EXPECT_EQ(m.getVector(0x33), nullptr);
  auto handler = +[] {};
  m.setVector(0x08, handler);
  EXPECT_EQ(m.getVector(0x08), handler);
}

}  // namespace

// With the real clock the program's thread holds the machine all along:
// another thread that calls in gets it at the program's next call, whether
// that is a poll (which lets go of it while the host waits) or a port
// access of a program that never polls.
TEST(MachineRealClock, AnotherThreadGetsTheMachineAtTheProgramsNextCall) {
  struct QuietHost : pc98::MachineHost {
    void idle(Time) override {}  // no sleeping: the polls come back at once
  };
  for (const bool polls : {true, false}) {
    pc98::MachineConfig config;
    config.realTime = true;
    Machine m(config);
    QuietHost host;
    m.setHost(&host);
    std::atomic<bool> typed{false};
    std::thread other([&] {
      m.typeKeys("k");
      typed = true;
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < giveUp) {
      if (polls) {
        seen = m.dosKeyPending();
      } else {
        m.in(pc98::PortPicMask);  // a program busy on ports, never polling
        seen = typed;
      }
    }
    other.join();
    EXPECT_TRUE(seen) << (polls ? "polling" : "on ports");
    EXPECT_TRUE(m.keyboard().pending()) << (polls ? "polling" : "on ports");
    m.setHost(nullptr);
  }
}
