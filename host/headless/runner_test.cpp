// The headless runner end to end, with a small program of the test's own
// in place of the editor. Compiled with the program's character set: the
// texts it prints are Shift-JIS bytes.
#include "host/headless/runner.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.hpp"
#include "machine/testing/recording_machine.hpp"
#include "testing/png_reader.hpp"

namespace {

using pc98::MachineInterface;
using pc98::TemporaryFolder;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

void print(MachineInterface& m, const char* text) { m.dosWriteConsole(text, std::strlen(text)); }

void plot(MachineInterface& m, int x, int y, int colour) {
  for (int p = 0; p < 4; ++p) {
    uint8_t& b = m.plane(p)[y * 80 + x / 8];
    const uint8_t bit = uint8_t(0x80 >> (x % 8));
    b = (colour >> p) & 1 ? b | bit : b & ~bit;
  }
}

// Starts as the editor does: the mouse check, graphics on in the digital
// palette, texts through the console, a few pixels; then polls the mouse
// and the keyboard until a lone ESC, and shuts down with the banner.
int smallProgram(MachineInterface& m, int, char**) {
  pc98::Registers r;
  m.int33h(r);
  if (r.ax == 0) {
    print(m, "ﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)\n");
    return 255;
  }
  m.out(0x6A, 0x00);
  for (auto [port, value] : {std::pair{0xAE, 0x04}, {0xAA, 0x15}, {0xAC, 0x26}, {0xA8, 0x37}}) {
    m.out(uint16_t(port), uint8_t(value));
  }
  m.out(0xA6, 0);
  m.out(0xA4, 0);
  m.out(0xA2, 0x0D);
  print(m, "\x1b[2J\x1b[>1h\x1b[>5h\x1b[37m");
  print(m, "\x1b[2;3Hﾏｳｽ\x1b[3;3H音色\x1b[4;3H△\x1b[4;79H\x86\xa8\x1b[5;3H\x1b[47m 選択 \x1b[37m");
  for (int x = 200; x < 440; ++x) plot(m, x, 300, 2);           // a red line
  for (int y = 100; y < 140; ++y) plot(m, 320, y, 4);           // a green one
  for (int i = 0; i < 40; ++i) plot(m, 20 + i, 90 + i / 2, 6);  // a yellow slope
  r = {};
  r.ax = 4;
  r.cx = 400;
  r.dx = 200;
  m.int33h(r);
  r.ax = 1;
  m.int33h(r);
  for (;;) {
    r.ax = 3;
    m.int33h(r);
    if (m.dosDirectConsoleInput() == 0x1B && m.dosDirectConsoleInput() < 0) break;
  }
  r.ax = 2;
  m.int33h(r);
  m.out(0xA2, 0x0C);
  print(m, "\x1b[>5l\x1b[>1l\x1b[2J\x1b[37mTAVRI.EXE Ver.1.06\n");
  return 0;
}

// Sounds one FM tone on the sound board for as long as the script runs.
int toneProgram(MachineInterface& m, int, char**) {
  auto fm = [&](uint8_t reg, uint8_t value) {
    while (m.in(0x188) & 0x80) {
    }
    m.out(0x188, reg);
    while (m.in(0x188) & 0x80) {
    }
    m.out(0x18A, value);
  };
  for (uint8_t slot : {0, 4, 8, 12}) {
    fm(uint8_t(0x30 + slot), 0x01);  // multiple 1
    fm(uint8_t(0x40 + slot), 0x00);  // full level
    fm(uint8_t(0x50 + slot), 0x1F);  // fastest attack
    fm(uint8_t(0x80 + slot), 0x0F);
  }
  fm(0xB0, 0x07);  // every operator to the output
  fm(0xA4, 0x22);
  fm(0xA0, 0x69);
  fm(0x28, 0xF0);  // key on
  while (m.dosDirectConsoleInput() != 0x1B) {
  }
  return 0;
}

// Sets the serial port up for MIDI as the driver does and sends a note-on
// and a note-off, each byte once the transmitter takes it.
int serialProgram(MachineInterface& m, int, char**) {
  for (uint8_t b : {0x00, 0x00, 0x00, 0x40, 0x4E, 0x35}) m.out(0x32, b);
  m.out(0x77, 0xB6);
  m.out(0x75, 0x05);  // 2.4576 MHz / 5 / 16: 30,720 bits/s
  m.out(0x75, 0x00);
  for (uint8_t b : {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00}) {
    while (!(m.in(0x32) & 0x01)) {
    }
    m.out(0x30, b);
  }
  while (m.dosDirectConsoleInput() != 0x1B) {
  }
  return 0;
}

// Never ends: a program stuck in a loop that still polls.
int stuckProgram(MachineInterface& m, int, char**) {
  for (;;) m.dosKeyPending();
}

struct RunnerFixture : ::testing::Test {
  TemporaryFolder folder;
  host::HostOptions options;
  std::string out;  // what the run printed on standard output

  void SetUp() override { options.headless = true; }

  int run(const std::string& script, const host::Program& program = smallProgram) {
    folder.write("script.txt", script);
    options.script = folder.file("script.txt");
    testing::internal::CaptureStdout();
    const int status = host::runHeadless(options, program);
    out = testing::internal::GetCapturedStdout();
    return status;
  }
};

uint32_t pixel(const std::vector<uint8_t>& rgb, int x, int y) {
  const size_t at = size_t(3 * (y * 640 + x));
  return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

std::vector<uint8_t> readPng(const std::string& path) { return hosttest::readPng(path).rgb; }

TEST_F(RunnerFixture, AScriptedRunGivesTheScreenTheTextAndTheTerminalText) {
  const std::string script = "wait 100\nscreenshot " + folder.file("screen.png") + "\nscreenshot " +
                             folder.file("bare.png") + " nopointer\ntext " +
                             folder.file("rows.txt") + "\n";
  EXPECT_EQ(run(script), 0);
  // Only what came after the graphics were off reaches the terminal.
  EXPECT_EQ(out, "TAVRI.EXE Ver.1.06\n");

  const std::string rows = folder.read("rows.txt");
  EXPECT_EQ(rows.substr(0, rows.find("\n\n\n\n")),
            utf8(u8"\n  ﾏｳｽ\n  音色\n  △") + std::string(74, ' ') + utf8(u8"│\n   選択"));

  const auto rgb = readPng(folder.file("screen.png"));
  ASSERT_EQ(rgb.size(), 640u * 400u * 3u);
  EXPECT_EQ(pixel(rgb, 300, 300), 0xFF0000u);
  EXPECT_EQ(pixel(rgb, 320, 120), 0x00FF00u);
  EXPECT_EQ(pixel(rgb, 0, 0), 0x000000u);
  EXPECT_EQ(pixel(rgb, 400, 200), 0xFFFFFFu);  // the pointer's tip
  EXPECT_EQ(readPng(folder.file("bare.png")).at(3 * (200 * 640 + 400)), 0);
  // Row 5, columns 3-8 reversed in white: " 選択 " with the glyphs cut out.
  EXPECT_EQ(pixel(rgb, 16, 64), 0xFFFFFFu);
  int white = 0;
  for (int y = 16; y < 32; ++y) {
    for (int x = 16; x < 40; ++x) white += pixel(rgb, x, y) == 0xFFFFFF;
  }
  EXPECT_GT(white, 20);  // ﾏｳｽ drawn
}

TEST_F(RunnerFixture, TheSameScriptGivesTheSameFiles) {
  const std::string script = "move 100 100\nclick 200 150\nwait 500\nscreenshot " +
                             folder.file("a.png") + "\ntext " + folder.file("a.txt") + "\n";
  ASSERT_EQ(run(script), 0);
  const std::string png = folder.read("a.png"), text = folder.read("a.txt");
  ASSERT_EQ(run(script), 0);
  EXPECT_EQ(folder.read("a.png"), png);
  EXPECT_EQ(folder.read("a.txt"), text);
}

TEST_F(RunnerFixture, NoMouseDriverEndsWith255AndTheMessageOnTheTerminal) {
  options.mouse = host::MouseDriverKind::None;
  options.programArguments = {"tavri", "n", "m"};
  EXPECT_EQ(run(""), 255);
  EXPECT_EQ(out, utf8(u8"ﾏｳｽﾄﾞﾗｲﾊﾞが組み込まれていません(MOUSE.SYS or MOUSE.COM)\n"));
}

TEST_F(RunnerFixture, AProgramThatDoesNotEndIsGivenUpOnWithStatus3) {
  const std::time_t start = std::time(nullptr);
  EXPECT_EQ(run("wait 200\n", stuckProgram), 3);
  EXPECT_LT(std::time(nullptr) - start, 5);  // ten seconds of virtual time
}

TEST_F(RunnerFixture, ABadScriptEndsWith2BeforeTheProgramRuns) {
  bool ran = false;
  auto program = [&](MachineInterface&, int, char**) {
    ran = true;
    return 0;
  };
  EXPECT_EQ(run("wait 10\nwiat 20\n", program), 2);
  EXPECT_FALSE(ran);
  options.script = folder.file("none.txt");
  EXPECT_EQ(host::runHeadless(options, program), 2);
  EXPECT_FALSE(ran);
}

TEST_F(RunnerFixture, AScreenshotThatCannotBeWrittenEndsWith2) {
  EXPECT_EQ(run("screenshot " + folder.file("no/such/folder/a.png") + "\n"), 2);
}

TEST_F(RunnerFixture, TheSoundAndTheRegisterLogOfTheBoardAreRecorded) {
  options.wav = folder.file("run.wav");
  options.fmLog = folder.file("fm.log");
  EXPECT_EQ(run("wait 500\n", toneProgram), 0);
  const std::string wav = folder.read("run.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_NEAR(double(wav.size() - 44) / 4, 0.5 * 48000, 100);  // half a second of frames
  int64_t loudest = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) {
    const int16_t sample = int16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8);
    loudest = std::max<int64_t>(loudest, sample < 0 ? -sample : sample);
  }
  EXPECT_GT(loudest, 1000);
  const std::string log = folder.read("fm.log");
  EXPECT_EQ(log.substr(0, 8), "5 30 01\n");  // after the address, 5 busy reads of 1 us
  EXPECT_NE(log.find(" 28 f0\n"), std::string::npos);
}

TEST_F(RunnerFixture, TheSerialPortIsClockedByTimerCounter2) {
  options.serial = {host::MidiSinkChoice::Log, ""};
  options.midiLog = folder.file("midi.log");
  EXPECT_EQ(run("wait 10\n", serialProgram), 0);
  // A byte takes 10 bits at 30,720 bits/s, 325.5 us: the transmitter holds
  // one in its buffer and one on the line, so the third byte waits for the
  // first to go out.
  const std::string log = folder.read("midi.log");
  EXPECT_EQ(log.substr(0, log.find('\n')), "0 serial 90 3c");
  EXPECT_NE(log.find(" serial 40\n"), std::string::npos) << log;
  const long third = std::stol(log.substr(log.find('\n') + 1));
  EXPECT_NEAR(third, 326, 2) << log;
}

TEST_F(RunnerFixture, StepsAfterTheProgramEndedStillRun) {
  // The program ends at the first ESC (at the script's end): the steps
  // after it see the console the program left.
  auto quick = [](MachineInterface& m, int, char**) {
    print(m, "\x1b[>1h\x1b[2J\x1b[37mTAVRI.EXE Ver.1.06\n");
    return 7;
  };
  EXPECT_EQ(run("wait 1000\ntext " + folder.file("end.txt") + "\n", quick), 7);
  EXPECT_EQ(folder.read("end.txt").substr(0, 19), "TAVRI.EXE Ver.1.06\n");
}

}  // namespace
