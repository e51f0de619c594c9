/*
 * Runs the device choice and whole plays against a recording machine that stands in for the
 * MPU-401, the serial port, the YM2203, the mouse, the keyboard and the console. A test sets which
 * devices are present, puts symbols into the score, scripts the mouse buttons and then compares
 * the bytes sent and the console text. The fixture's play() builds the step tables that
 * playOnDevice needs and releases them afterwards. The last test uses a machine of its own to look
 * at the voice load alone.
 */
#include "playback/device.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/options.hpp"
#include "drivers/testing/fm_writes.hpp"
#include "playback/compile.hpp"
#include "playback/scheduler.hpp"
#include "playback/testing/playback_fixture.hpp"
#include "playback/testing/playback_rig.hpp"

namespace {

using playtest::PlaybackMachine;
using playtest::Presence;
using Bytes = std::vector<int>;

// Both message rows followed by their erasure: the cursor goes to column 77 and ESC[1K clears from
// the start of the row up to it. The failure texts below end in the same way for row 13.
const std::string noDevice =
    "\x1b[12;17HMIDIｲﾝﾀｰﾌｪｲｽ無(MPU401,RS232C) FM音源無(YM2203)\n"
    "\x1b[13;27Hプログラムを実行できません"
    "\x1b[12;77H\x1b[1K\x1b[13;77H\x1b[1K";
const std::string noMpu = "\x1b[13;31HMPU401ｲﾝﾀｰﾌｪｲｽ無\x1b[13;77H\x1b[1K";
const std::string noSerial = "\x1b[13;31HRS232Cｲﾝﾀｰﾌｪｲｽ無\x1b[13;77H\x1b[1K";
const std::string noFm = "\x1b[13;31H    FM音源無    \x1b[13;77H\x1b[1K";

// Written out rather than taken from GsResetMessage, so a change of the bytes sent makes the tests
// fail. Its 11 bytes put the program change at offset 11 of a MIDI playback.
const Bytes gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};

// The closing sweep of a MIDI playback for one status byte: 128 notes of 3 bytes, the 384 bytes
// that the stop tests cut from the end of what was sent.
Bytes notesOff(int status) {
  Bytes out;
  for (int n = 0; n < 128; ++n) out.insert(out.end(), {status, n, 0});
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Fixture for complete plays. Button states are pairs of left and right, so the state set up here
// acknowledges messages without starting a playback; tests that play replace it with a script
// containing a left click.
class Device : public playtest::OnPlaybackRig {
 protected:
  void SetUp() override {
    OnPlaybackRig::SetUp();
    machine_.buttons = {{false, true}};  // messages are acknowledged by a right click
  }
  // Places one symbol in the score. In the tests below a Quarter at position 14 sounds as note 60
  // and one at position 10 as note 67.
  void put(int step, int slot, int kind, int position) {
    score.code[step][slot] = uint16_t(kind);
    score.place[step][slot] = uint8_t(position);
  }
  // Pass 1 and the rest of the Play command, as playSong runs it.
  int16_t play() {
    EXPECT_TRUE(stepTablesFrom(editorState.playStartStep, false));
    // Cleared only now, so that the comparison covers just what playOnDevice prints.
    machine_.consoleOutput.clear();
    const int16_t result = playOnDevice();
    stepTablesRelease();
    return result;
  }
  Bytes mpu() const { return PlaybackMachine::bytesOf(machine_.mpuBytes); }
  Bytes serial() const { return PlaybackMachine::bytesOf(machine_.serialBytes); }
};

// Walks through automatic choice (request 0) and the three forced devices. A forced device that is
// absent fails even if another one answers, as with request 1 when only serial and FM are present.
TEST_F(Device, ChoiceForEveryRequestAndPresence) {
  struct Case {
    int requested;
    Presence present;
    int device;  // -1: the choice fails
    std::string message;
  };
  // The fields are in the order MPU-401, serial, FM.
  const Presence none{}, mpu{true, false, false}, serialOnly{false, true, false},
      fmOnly{false, false, true}, serialFm{false, true, true}, all{true, true, true},
      mpuFm{true, false, true};
  const Case cases[] = {
      {0, none, -1, noDevice},   {1, none, -1, noDevice},           {2, none, -1, noDevice},
      {3, none, -1, noDevice},   {0, mpu, DeviceMpu401, ""},        {0, serialFm, DeviceRs232c, ""},
      {0, fmOnly, DeviceFm, ""}, {0, all, DeviceMpu401, ""},        {1, mpu, DeviceMpu401, ""},
      {1, serialFm, -1, noMpu},  {2, serialOnly, DeviceRs232c, ""}, {2, mpuFm, -1, noSerial},
      {2, mpu, -1, noSerial},    {3, fmOnly, DeviceFm, ""},         {3, all, DeviceFm, ""},
      {3, mpu, -1, noFm},        {1, all, DeviceMpu401, ""},        {2, all, DeviceRs232c, ""},
  };
  for (const Case& c : cases) {
    // Without this the first success would make the later calls return at once, with no probing.
    deviceState.deviceChosen = false;
    deviceState.outputDevice = DeviceFm;
    programOptions.requestedDevice = int16_t(c.requested);
    machine_.present = c.present;
    machine_.consoleOutput.clear();
    const bool chosen = chooseOutputDevice(true);
    const std::string what = "requested " + std::to_string(c.requested) + " present " +
                             std::to_string(c.present.mpu) + std::to_string(c.present.serial) +
                             std::to_string(c.present.fm);
    EXPECT_EQ(chosen, c.device >= 0) << what;
    EXPECT_EQ(deviceState.deviceChosen, c.device >= 0) << what;
    // A failed choice must leave outputDevice at the value set before the call.
    EXPECT_EQ(deviceState.outputDevice, c.device >= 0 ? c.device : DeviceFm) << what;
    EXPECT_EQ(machine_.consoleOutput, c.message) << what;
  }
}

// Serial and FM together give 2 + 4 = 6. With nothing present, the forced request fails without
// printing because report is false.
TEST_F(Device, DetectionBitsAndSilentChoice) {
  machine_.present = {false, true, true};
  EXPECT_EQ(detectDevices(), DeviceBitRs232c | DeviceBitFm);
  machine_.present = {};
  EXPECT_EQ(detectDevices(), -1);
  machine_.consoleOutput.clear();
  programOptions.requestedDevice = 1;
  EXPECT_FALSE(chooseOutputDevice(false));
  EXPECT_EQ(machine_.consoleOutput, "");
}

// Channel 9 must show in the status bytes: 0xC0 + 9 = 0xC9 for the program change and 0x90 + 9 =
// 0x99 for the notes and the closing sweep.
TEST_F(Device, MidiPlaybackOnChannel9) {
  machine_.present = {true, false, false};
  songHeader.channel = 9;
  songHeader.voice = 5;
  put(0, 0, Quarter, 14);
  machine_.buttons = playtest::clickThenUp();
  EXPECT_EQ(play(), 0);
  // After the detection's commands: reset, program change, the two groups,
  // and a note-off for every note.
  EXPECT_EQ(mpu(), concat({gsReset, {0xC9, 5}, {0x99, 60, 79}, {0x99, 60, 0}, notesOff(0x99)}));
  // Group 1 on the first interrupt, group 2 (delay 92) 93 interrupts later.
  EXPECT_EQ(machine_.mpuBytes[13].interrupt, 1);
  // Indexes 13 and 16 are the first bytes of the two groups: 11 reset bytes and 2 of the program
  // change come first, then 3 bytes of group 1. The time is 1 + 93 = 94.
  EXPECT_EQ(machine_.mpuBytes[16].interrupt, 94);
  EXPECT_EQ(machine_.consoleOutput,
            "\x1b[13;30H    左ﾎﾞﾀﾝ/開始    \x1b[13;30H    左ﾎﾞﾀﾝ/停止    "
            "\x1b[13;30H                  ");
  // The timer is masked, the vector given back and the buffers released.
  EXPECT_EQ(machine_.mask & 1, 1);
  EXPECT_EQ(machine_.vectors[0x08], nullptr);
  EXPECT_EQ(playBuffers.song, nullptr);
  EXPECT_EQ(playBuffers.playbuf, nullptr);
}

// Two slots of the same step sound together, so their events share one group. The status byte is
// sent once and the second note follows as a bare pair.
TEST_F(Device, SerialPlaybackSendsTheSameBytes) {
  machine_.present = {false, true, false};
  put(0, 0, Quarter, 14);
  put(0, 1, Quarter, 10);
  machine_.buttons = playtest::clickThenUp();
  EXPECT_EQ(play(), 0);
  const Bytes sent = serial();
  // The detection sent the reset once already.
  const Bytes expected = concat(
      {gsReset, gsReset, {0xC0, 0}, {0x90, 60, 79, 67, 79}, {0x90, 60, 0, 67, 0}, notesOff(0x90)});
  EXPECT_EQ(sent, expected);
}

// The script has a right click before the left one. No timer interrupt may have run while the
// prompt is still waiting, and the play then goes through to its last group.
TEST_F(Device, StartPromptWaitsForTheLeftButtonAlone) {
  machine_.present = {true, false, false};
  put(0, 0, Quarter, 14);
  // Right clicks and keys do not start the playback.
  machine_.buttons = {{false, false}, {false, true}, {false, true},
                      {false, false}, {true, false}, {false, false}};
  machine_.onMouseRead = [this](int read) {
    if (read == 3) {
      EXPECT_EQ(machine_.interrupts, 0);
    }
  };
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(scheduler.groupIndex, playBuffers.groupCount);
}

// Twenty quarters make the song long enough for a left press at mouse read 300 to fall inside it.
// The group index must lie strictly between 0 and the group count, which shows a stop in mid-song.
TEST_F(Device, ClickStopsThePlayback) {
  machine_.present = {true, false, false};
  for (int s = 0; s < 20; ++s) put(s, 0, Quarter, 14);
  machine_.buttons = playtest::clickThenUp();
  machine_.onMouseRead = [this](int read) {
    if (read == 300) machine_.buttons = {{true, false}};
  };
  EXPECT_EQ(play(), 0);
  EXPECT_LT(scheduler.groupIndex, playBuffers.groupCount);
  EXPECT_GT(scheduler.groupIndex, 0);
  const Bytes sent = mpu();
  // The sweep must come last, even after a stop between a note-on and its note-off.
  EXPECT_EQ(Bytes(sent.end() - 384, sent.end()), notesOff(0x90));
}

TEST_F(Device, KeyStopsThePlaybackAndIsDiscarded) {
  machine_.present = {true, false, false};
  for (int s = 0; s < 20; ++s) put(s, 0, Quarter, 14);
  machine_.buttons = playtest::clickThenUp();
  machine_.onMouseRead = [this](int read) {
    // Two bytes are queued, and both must be gone at the end, whether read by the stop itself or
    // by the loop that empties the keyboard after it.
    if (read == 200) machine_.keys = {0x1B, 0x1B};
  };
  EXPECT_EQ(play(), 0);
  EXPECT_LT(scheduler.groupIndex, playBuffers.groupCount);
  EXPECT_TRUE(machine_.keys.empty());
  const Bytes sent = mpu();
  EXPECT_EQ(Bytes(sent.end() - 384, sent.end()), notesOff(0x90));
}

// A bar line and a key signature make no sound, so the compilation yields no groups. The reset,
// the program change and the note-off sweep are sent all the same, and the stop prompt still
// appears.
TEST_F(Device, NothingToPlayEndsAtOnce) {
  machine_.present = {true, false, false};
  put(0, 0, BarLine1, BarLine1);
  put(1, 0, KeySignature, 2);
  machine_.buttons = playtest::clickThenUp();
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(playBuffers.groupCount, 0);
  EXPECT_EQ(mpu(), concat({gsReset, {0xC0, 0}, notesOff(0x90)}));
  EXPECT_NE(machine_.consoleOutput.find("左ﾎﾞﾀﾝ/停止"), std::string::npos);
}

// The first play sets deviceChosen, so the second must go to the MPU-401 without the port write by
// which the test recognises a probe.
TEST_F(Device, SecondPlayUsesTheSameDeviceWithoutProbing) {
  machine_.present = {true, true, false};
  put(0, 0, Quarter, 14);
  machine_.buttons = playtest::clickThenUp();
  EXPECT_EQ(play(), 0);
  machine_.clearCalls();
  machine_.mpuBytes.clear();
  machine_.serialBytes.clear();
  // A new voice between the plays shows that the program change is built from fresh settings each
  // time.
  songHeader.voice = 40;
  machine_.buttons = playtest::clickThenUp();
  EXPECT_EQ(play(), 0);
  for (const auto& c : machine_.calls) EXPECT_NE(c, "out e0d2 ff") << "probed again";
  EXPECT_TRUE(machine_.serialBytes.empty());
  const Bytes sent = mpu();
  EXPECT_EQ(Bytes(sent.begin() + 11, sent.begin() + 13), (Bytes{0xC0, 40}));
}

// Request 2 fails while only the MPU-401 is present. Since deviceChosen stays clear, the next play
// probes again and finds the serial port that has appeared meanwhile.
TEST_F(Device, FailedChoiceIsTriedAgainAtTheNextPlay) {
  machine_.present = {true, false, false};
  programOptions.requestedDevice = 2;
  put(0, 0, Quarter, 14);
  EXPECT_EQ(play(), -1);
  EXPECT_EQ(machine_.consoleOutput, noSerial);
  EXPECT_FALSE(deviceState.deviceChosen);
  machine_.present = {true, true, false};
  machine_.clearCalls();
  machine_.buttons = playtest::clickThenUp();
  EXPECT_EQ(play(), 0);
  EXPECT_EQ(deviceState.outputDevice, DeviceRs232c);
}

TEST_F(Device, CompilationShortOfMemoryPlaysNothing) {
  machine_.present = {true, false, false};
  put(0, 0, Quarter, 14);
  // The tables are built here instead of through play(), so that the block count includes them and
  // the failing allocation falls within playOnDevice.
  ASSERT_TRUE(stepTablesFrom(0, false));
  const size_t blocks = machine_.heap.blocks();
  machine_.typedLines = {""};
  machine_.heap.failAllocation(1);
  EXPECT_EQ(playOnDevice(), 255);
  EXPECT_EQ(machine_.heap.blocks(), blocks);
  // The compilation comes before the first send, so its failure leaves the MPU-401 without a
  // single data byte.
  EXPECT_TRUE(machine_.mpuBytes.empty());
}

// Voice 3 is loaded, found already loaded at the second play, and replaced by voice 4 at the
// third.
TEST_F(Device, FmVoiceIsLoadedOnlyWhenTheSongsVoiceChanges) {
  machine_.present = {false, false, true};
  put(0, 0, Quarter, 14);
  const std::string missing = "\x1b[13;27HFM音色ﾌｧｲﾙが見つかりません\x1b[13;77H\x1b[1K";
  struct Play {
    int voice;
    bool loads;
  };
  // Without FM.TDT every load says so; the voice counts as loaded anyway.
  for (const Play p : {Play{3, true}, Play{3, false}, Play{4, true}}) {
    songHeader.voice = int16_t(p.voice);
    // A load needs an extra right click for its message before the left click that starts the
    // playback.
    machine_.buttons = {
        {false, false}, {false, true}, {false, false}, {true, false}, {false, false}};
    if (!p.loads) machine_.buttons = playtest::clickThenUp();
    EXPECT_EQ(play(), 0);
    // True only when the output begins with the message.
    EXPECT_EQ(machine_.consoleOutput.rfind(missing, 0) == 0, p.loads) << p.voice;
    EXPECT_EQ(deviceState.loadedFmVoice, p.voice);
  }
  EXPECT_EQ(deviceState.outputDevice, DeviceFm);
}

// A voice file that cannot be read, as a play or an audition loads the
// voice: the message on row 13, acknowledged by a click, and nothing
// written to the chip.
TEST(FmVoice, AFileThatCannotBeReadIsToldAndAcknowledged) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
  };
  for (const Case c :
       {Case{"no file", nullptr}, Case{"empty file", ""}, Case{"only Ctrl-Z", "\x1a"}}) {
    pc98::TemporaryFolder folder;
    pc98::RecordingMachine machine(folder.path());
    machine.onIn = [](uint16_t port) -> uint8_t { return port == 0x188 ? 0x00 : 0xFF; };
    int mouseReads = 0;
    // The mouse: the left button up at the first read, down after.
    machine.onInt33 = [&mouseReads](pc98::Registers& r) {
      // Only function 3, which reads the buttons, gets an answer. AX carries the left button and
      // BX the right.
      if (r.ax != 3) return;
      r.ax = mouseReads++ == 0 ? 0 : 0xFFFF;
      r.bx = 0;
    };
    attachMachine(&machine);
    // Were loadedFmVoice still 5 from the case before, ensureFmVoice would return without trying
    // the file.
    resetRunState();
    if (c.file) folder.write("FM.TDT", c.file);
    playSettings.voice = 5;
    ensureFmVoice();
    EXPECT_EQ(machine.consoleOutput, "\x1b[13;27HFM音色ﾌｧｲﾙが見つかりません\x1b[13;77H\x1b[1K")
        << c.what;
    EXPECT_TRUE(drivertest::fmRegisterWrites(machine, true).empty()) << c.what;
    // The first read reports the button up, so a click cannot be seen before the second.
    EXPECT_GE(mouseReads, 2) << c.what;  // waited for a click
    // The machine is local to this pass of the loop and must be detached before it is destroyed.
    attachMachine(nullptr);
  }
}

}  // namespace
