#include "input/midiinput.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/midientry.hpp"
#include "base/hardware.hpp"
#include "machine/machine.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

// The keys a run of bytes gives, as "+60/100" (down, velocity) and "-60".
std::string keysOf(const std::vector<int>& bytes) {
  std::string out;
  for (int b : bytes) {
    MidiKey key;
    if (!midiInputTake(uint8_t(b), key)) continue;
    out += (key.down ? "+" : "-") + std::to_string(key.note);
    if (key.down) out += "/" + std::to_string(key.velocity);
    out += " ";
  }
  return out;
}

struct ParseCase {
  const char* what;
  std::vector<int> bytes;
  const char* keys;
};

const ParseCase ParseCases[] = {
    {"note-on, note-off", {0x90, 60, 100, 0x80, 60, 64}, "+60/100 -60 "},
    {"velocity 0 is a note-off", {0x90, 60, 100, 60, 0}, "+60/100 -60 "},
    {"running status", {0x93, 60, 90, 64, 91, 67, 92}, "+60/90 +64/91 +67/92 "},
    {"every channel", {0x9F, 40, 1, 0x85, 40, 0}, "+40/1 -40 "},
    {"real-time bytes inside a message", {0x90, 0xF8, 60, 0xFE, 100, 0xF8}, "+60/100 "},
    {"controllers and programs passed over",
     {0xB0, 64, 127, 0xC0, 5, 0xD0, 9, 0x90, 62, 50},
     "+62/50 "},
    {"running status of a program change", {0xC0, 5, 6, 7, 0x90, 62, 50}, "+62/50 "},
    {"system exclusive ends running status",
     {0x90, 60, 1, 0xF0, 0x41, 0x10, 60, 0xF7, 62, 1, 0x90, 64, 1},
     "+60/1 +64/1 "},
    {"data with no status before it", {60, 100, 0x90, 61, 100}, "+61/100 "},
    {"a status cuts a message short", {0x90, 60, 0x80, 60, 0}, "-60 "},
};

TEST(MidiInput, BytesBecomeKeys) {
  for (const ParseCase& c : ParseCases) {
    midiInputReset();
    EXPECT_EQ(keysOf(c.bytes), c.keys) << c.what;
  }
}

// Without the input board the loop looks for it once, at its start (one
// status read, 0xFF), and never reads its ports again.
TEST(MidiInput, NoBoardNoReadsAfterTheLook) {
  pc98::RecordingMachine machine;
  attachMachine(&machine);
  midiInputReset();
  midiEntryStart();
  EXPECT_FALSE(midiInput.present);
  EXPECT_EQ(machine.calls, (std::vector<std::string>{"in e4d2"}));
  machine.clearCalls();
  for (int pass = 0; pass < 10; ++pass) midiEntryPass(false);
  midiEntryPass(true);
  MidiKey key;
  EXPECT_FALSE(midiInputNextKey(key));
  EXPECT_TRUE(machine.calls.empty());
  attachMachine(nullptr);
}

// With the board: reset and UART mode at the look, then what it received.
TEST(MidiInput, TheBoardGivesWhatItReceived) {
  pc98::MachineConfig config;
  config.midiInput = true;
  pc98::Machine machine(config);
  attachMachine(&machine);
  midiInputReset();
  machine.receiveMidi("\x90\x3c\x64");  // before the program looked: lost
  midiInputStart();
  ASSERT_TRUE(midiInput.present);
  MidiKey key;
  EXPECT_FALSE(midiInputNextKey(key));
  machine.receiveMidi("\x90\x3c\x64\x3c");
  ASSERT_TRUE(midiInputNextKey(key));
  EXPECT_EQ(key.note, 60);
  EXPECT_TRUE(key.down);
  EXPECT_FALSE(midiInputNextKey(key));  // half a message waits for the rest
  machine.receiveMidi(std::string(1, '\0'));
  ASSERT_TRUE(midiInputNextKey(key));
  EXPECT_FALSE(key.down);
  attachMachine(nullptr);
}

}  // namespace
