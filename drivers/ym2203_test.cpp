/*
 * Checks the FM driver by the port traffic it causes on a recording machine, mostly reduced to
 * register writes in text form. Voice tests write an FM.TDT into a temporary folder that the
 * machine uses, then load it through the driver. The driver's state and the play settings are
 * globals that outlive a test, so the set-up restores the parts these tests depend on. Note tests
 * rely on the frequency bytes kept from one call to the next, and clear the recorded calls in
 * between to see only the second call's writes.
 */
#include "drivers/ym2203.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/hardware.hpp"
#include "drivers/testing/fm_writes.hpp"
#include "machine/testing/recording_machine.hpp"
#include "playback/compile.hpp"

namespace {

// A chip that is never busy, unless busyReadings says how many status
// reads show the busy bit first.
class FmDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<pc98::RecordingMachine>(folder_.path());
    attachMachine(machine_.get());
    machine_->onIn = [this](uint16_t port) -> uint8_t {
      if (port != PortFmStatus) return 0xFF;
      // The count drops with each status reading and may go below zero, which still means not
      // busy. Starting at 2, two readings show busy and the third is free.
      return busyReadings_-- > 0 ? fmStatusBusy : 0x00;
    };
    // The mouse: the left button up at the first read, down after.
    machine_->onInt33 = [this](pc98::Registers& r) {
      // Only function 3 is answered and counted, so mouseReads_ staying 0 shows that the driver
      // never polled the buttons.
      if (r.ax != 3) return;
      r.ax = mouseReads_++ == 0 ? 0 : 0xFFFF;
      r.bx = 0;
    };
    // With both stored bytes 0, a first note such as 60 (0x22, 0x6a) differs in both and so begins
    // with a key-off.
    for (auto& v : fmDriver.fmLastHigh) v = 0;
    for (auto& v : fmDriver.fmLastLow) v = 0;
    playSettings = PlaySettings{};
  }

  // The register writes made, as "RR=VV", and "RR" for an address alone.
  std::vector<std::string> registerWrites() const {
    // Lone addresses are kept so that the prescaler select, which has no data, shows up as "2d".
    return drivertest::fmRegisterWrites(*machine_, true);
  }

  // Plays one step, with entry c for channel c. A 0 entry, or a channel past the end of the list,
  // keeps block and F-number 0, which the driver takes as key off; note number 0 itself therefore
  // cannot be played through this helper. The list may hold at most four entries, the size of the
  // arrays.
  void setNotes(std::vector<int> notes, bool rekey = false) {
    uint16_t blocks[4] = {}, fnums[4] = {};
    for (size_t c = 0; c < notes.size(); ++c) {
      if (notes[c] == 0) continue;
      blocks[c] = uint16_t(fmNoteBlock(notes[c]) | (rekey ? 0x80 : 0));
      fnums[c] = fmNoteFnum(notes[c]);
    }
    fmSetNotes(blocks, fnums);
  }

  // Declared before the machine, so the folder exists when the machine is built on its path and is
  // removed only after the machine is gone.
  pc98::TemporaryFolder folder_;
  std::unique_ptr<pc98::RecordingMachine> machine_;
  int busyReadings_ = 0;
  int mouseReads_ = 0;
};

using Writes = std::vector<std::string>;

TEST_F(FmDriver, DetectReadsTheStatusUpTo255Times) {
  EXPECT_EQ(fmDetect(), 0);
  // 0xFF on every reading is what fmDetect takes as no chip, so it uses up all its readings before
  // failing.
  machine_->onIn = [](uint16_t) -> uint8_t { return 0xFF; };
  machine_->clearCalls();
  EXPECT_EQ(fmDetect(), -1);
  EXPECT_EQ(machine_->calls.size(), 255u);
}

TEST_F(FmDriver, WriteRegisterWaitsSpacesAndWaitsAgain) {
  busyReadings_ = 2;
  fmWriteRegister(0x28, 0xF1);
  // Two busy readings and a free one come before the address; after the delay writes a single free
  // reading is enough for the data.
  std::vector<std::string> expected = {"in 188", "in 188", "in 188", "out 188 28"};
  for (int i = 0; i < 20; ++i) expected.push_back("out 5f 00");
  expected.insert(expected.end(), {"in 188", "out 18a f1"});
  EXPECT_EQ(machine_->calls, expected);
}

TEST_F(FmDriver, NoteTables) {
  struct Case {
    int note;
    uint16_t block, fnum;
  };
  // Note 69 is octave 5, semitone 9: block field 32, F-number 1040. Notes 0 and 12 share block 0,
  // and 96 is the first note past the eight table entries.
  const Case cases[] = {{60, 32, 618}, {69, 32, 1040}, {84, 48, 618}, {0, 0, 618},
                        {12, 0, 618},  {95, 48, 1167}, {96, 56, 618}, {97, 56, 655}};
  for (const Case& c : cases) {
    EXPECT_EQ(fmNoteBlock(c.note), c.block) << c.note;
    EXPECT_EQ(fmNoteFnum(c.note), c.fnum) << c.note;
  }
}

TEST_F(FmDriver, AllZerosKeysOffOnly) {
  setNotes({0, 0, 0});
  EXPECT_EQ(registerWrites(), (Writes{"28=00", "28=01", "28=02"}));
}

TEST_F(FmDriver, SameNotesTwiceKeepSounding) {
  setNotes({60, 0, 0});
  // F-number 618 is 0x26a, so the high byte is 32 + 2 = 0x22 and the low byte 0x6a.
  EXPECT_EQ(registerWrites(), (Writes{"28=00", "a4=22", "a0=6a", "28=f0", "28=01", "28=02"}));
  machine_->clearCalls();
  setNotes({60, 0, 0});
  // Equal bytes bring no key-off, yet the frequency and key-on are written again, and the silent
  // channels are keyed off on each call.
  EXPECT_EQ(registerWrites(), (Writes{"a4=22", "a0=6a", "28=f0", "28=01", "28=02"}));
}

TEST_F(FmDriver, KeyOffOnlyWhenBothBytesChange) {
  struct Case {
    int from, to;
    bool keyOff;
  };
  // 60 → 62: high 0x22 both times; 60 → 64: 0x22 → 0x23 and 0x6a → 0x0b.
  for (const Case c : {Case{60, 62, false}, Case{60, 64, true}, Case{60, 72, false}}) {
    for (auto& v : fmDriver.fmLastHigh) v = 0;
    for (auto& v : fmDriver.fmLastLow) v = 0;
    setNotes({c.from});
    machine_->clearCalls();
    setNotes({c.to});
    const Writes w = registerWrites();
    EXPECT_EQ(w.front() == "28=00", c.keyOff) << c.from << " -> " << c.to;
    // A leading key-off shifts the key-on from third to fourth place.
    EXPECT_EQ(w[c.keyOff ? 3 : 2], "28=f0");
  }
}

TEST_F(FmDriver, RekeyFlagKeysOffAndTheNextCallDoesNot) {
  setNotes({69});
  machine_->clearCalls();
  setNotes({69}, true);
  // Note 69 has high byte 0x24; the re-key bit makes it 0xa4, and it is written and stored with
  // that bit set.
  EXPECT_EQ(registerWrites(), (Writes{"28=00", "a4=a4", "a0=10", "28=f0", "28=01", "28=02"}));
  machine_->clearCalls();
  setNotes({69});  // only the high byte differs: held on
  EXPECT_EQ(registerWrites(), (Writes{"a4=24", "a0=10", "28=f0", "28=01", "28=02"}));
}

TEST_F(FmDriver, ChannelKeyedOffKeepsItsLastPair) {
  setNotes({60});
  setNotes({0});
  machine_->clearCalls();
  // The key-off path leaves the stored bytes alone, so 0x22 and 0x6a from note 60 are still there
  // to compare with 0x22 and 0xb6.
  setNotes({62});  // compared with note 60's pair: high equal, no key-off
  EXPECT_EQ(registerWrites().front(), "a4=22");
}

TEST_F(FmDriver, AllNotesOff) {
  fmAllNotesOff();
  EXPECT_EQ(registerWrites(), (Writes{"28=00", "28=01", "28=02"}));
}

// Records of FM.TDT: a name line, six lines of four values, the algorithm.
std::string record(const std::string& name, int tl, int algorithm) {
  // The fixed text takes 84 characters, so a name of up to 75 fits; a longer one would cut off the
  // record's end.
  char text[160];
  std::snprintf(text, sizeof text,
                "%s\r\n01 02 03 04\r\n%02X 10 20 00\r\n1F 1F 1F 1F\r\n05 05 05 05\r\n"
                "00 01 02 03\r\n4F 4F 4F 4F\r\n%02X\r\n",
                name.c_str(), tl, algorithm);
  return text;
}

TEST_F(FmDriver, LoadProgramsTheVoiceIntoAllThreeChannels) {
  folder_.write("FM.TDT", record("Piano", 0x22, 0x3C) + record("Strings", 0x33, 0x05));
  playSettings.voice = 1;
  EXPECT_EQ(fmLoadVoice(playSettings.voice), 0);
  EXPECT_EQ(playSettings.voice, 1);
  // The file's CR LF reaches the driver as a single line feed, which stays in the name.
  EXPECT_STREQ(fmDriver.fmVoice.name, "Strings\n");
  const Writes w = registerWrites();
  // One prescaler address, then 25 values for three channels each. Value i for channel ch is
  // therefore at index 1 + 3 * i + ch: index 61 is value 20, register 0x80.
  ASSERT_EQ(w.size(), 1u + 75u);
  EXPECT_EQ(w[0], "2d");
  const char* expected[] = {"30=01", "31=01", "32=01", "38=02", "39=02", "3a=02", "34=03",
                            "35=03", "36=03", "3c=04", "3d=04", "3e=04", "40=33"};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(w[1 + i], expected[i]) << i;
  EXPECT_EQ(w[1 + 4 * 3 + 4 * 3 * 4], "80=4f");
  EXPECT_EQ(w[73], "b0=05");
  EXPECT_EQ(w[75], "b2=05");
}

TEST_F(FmDriver, VoiceBeyondTheFileLoadsRecordZero) {
  folder_.write("FM.TDT", record("Piano", 0x22, 0x3C) + record("Strings", 0x33, 0x05));
  // Record 3 would start after 24 lines and the file has 16, so the driver sets the voice to 0 and
  // opens the file again.
  playSettings.voice = 3;
  EXPECT_EQ(fmLoadVoice(playSettings.voice), 0);
  EXPECT_EQ(playSettings.voice, 0);
  EXPECT_STREQ(fmDriver.fmVoice.name, "Piano\n");
  EXPECT_EQ(registerWrites().back(), "b2=3c");
  EXPECT_EQ(machine_->consoleOutput, "");
}

TEST_F(FmDriver, EmptyNameLineCountsAsPresent) {
  folder_.write("FM.TDT", record("Piano", 0x22, 0x3C) + record("", 0x33, 0x05));
  playSettings.voice = 1;
  EXPECT_EQ(fmLoadVoice(playSettings.voice), 0);
  EXPECT_EQ(playSettings.voice, 1);
  // Algorithm 05 belongs to the second record; a fallback to record 0 would have given 3c.
  EXPECT_EQ(registerWrites().back(), "b2=05");
}

TEST_F(FmDriver, LongLinesAreReadInPiecesOf127) {
  // A 128-character name: its last character is a line of its own, so
  // every later line of the record moves down by one.
  folder_.write("FM.TDT", std::string(128, 'N') + "\r\n01 02 03 04\r\n");
  EXPECT_EQ(fmLoadVoice(playSettings.voice), 0);
  EXPECT_EQ(std::string(fmDriver.fmVoice.name), std::string(127, 'N'));
  const Writes w = registerWrites();
  EXPECT_EQ(w[1], "30=00");   // line 2 is "N\n"
  EXPECT_EQ(w[13], "40=01");  // line 3 holds the values meant for line 2
  EXPECT_EQ(w[22], "4c=04");
}

TEST_F(FmDriver, MissingAndUnreadableFieldsGiveZero) {
  // The second line ends before offsets 6 and 9, so its last two values are 0. Text that is not
  // hex also gives 0, lower-case digits count, and a leading space is skipped. The lines missing
  // after the fourth leave their values at 0 without failing the load.
  folder_.write("FM.TDT", "Short\n1F 2\nzz 7F xx 0a\n 3\n");
  EXPECT_EQ(fmLoadVoice(playSettings.voice), 0);
  const uint8_t expected[fmVoiceValues] = {0x1F, 0x02, 0, 0, 0, 0x7F, 0, 0x0A, 0x03};
  for (int i = 0; i < fmVoiceValues; ++i) EXPECT_EQ(fmDriver.fmVoice.values[i], expected[i]) << i;
}

// A file that cannot be read fails the load and writes nothing; the
// driver asks nothing of the user (the playback tells it: device_test).
TEST_F(FmDriver, MissingFileFailsTheLoadAndAsksNothing) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
  };
  // The case without a file has to come first, since a file written by a later case stays in the
  // folder.
  for (const Case c :
       {Case{"no file", nullptr}, Case{"empty file", ""}, Case{"only Ctrl-Z", "\x1a"}}) {
    if (c.file) folder_.write("FM.TDT", c.file);
    machine_->clearCalls();
    machine_->consoleOutput.clear();
    mouseReads_ = 0;
    // A voice other than 0 also takes the empty files through the fallback: record 5 is not found,
    // then record 0 is not either, and the load ends.
    playSettings.voice = 5;
    EXPECT_EQ(fmLoadVoice(playSettings.voice), -1) << c.what;
    EXPECT_TRUE(machine_->consoleOutput.empty()) << c.what;
    // Even a lone prescaler address would appear here, so the file must be read before the chip is
    // touched.
    EXPECT_TRUE(registerWrites().empty()) << c.what;
    EXPECT_EQ(mouseReads_, 0) << c.what;
  }
}

}  // namespace
