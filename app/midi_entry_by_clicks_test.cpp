// Notes from a MIDI keyboard through the editor's own input: each song is
// entered twice under the headless runner, once by keys (the script's
// midi-in lines) and once by clicks at the places and with the buttons a
// user would take, and the two saved files must be the same byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "machine/testing/recording_machine.hpp"
#include "testing/headless.hpp"

namespace {

using pc98::TemporaryFolder;

// --- what a user does -------------------------------------------------------

// A click at pitch position p of page step j.
std::string at(int j, int p) {
  const int x = 48 + 24 * (j % 24) + 12, y = 47 + 176 * (j / 24) + 4 * p;
  return "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 50\n";
}
// The pointer over page step j, then away from the staff: the column
// cursor goes there and stays.
std::string cursorTo(int j) {
  const int x = 48 + 24 * (j % 24) + 12, y = 100 + 176 * (j / 24);
  return "move " + std::to_string(x) + " " + std::to_string(y) +
         "\nwait 20\nmove 300 10\nwait 20\n";
}
std::string cell(int k) { return "click " + std::to_string(24 * k + 12) + " 390\nwait 50\n"; }
const std::string sharp = "click 599 376\nwait 50\n", flat = "click 599 392\nwait 50\n",
                  natural = "click 584 392\nwait 50\n", triplet = "click 584 376\nwait 50\n",
                  octaveUp = "click 612 376\nwait 50\n", octaveDown = "click 612 392\nwait 50\n",
                  nextPage = "click 630 392\nwait 50\n", undo = "key 0x1A\nwait 50\n",
                  redo = "key 0x19\nwait 50\n";
// The key-signature tool with key `to`, the cell not yet active and the
// editor's key `from`: the first click selects it, each further one steps
// the key.
std::string keySignatureTool(int from, int to) {
  std::string s;
  for (int i = 0; i <= (to - from + 15) % 15; ++i) s += "click 12 390\nwait 50\n";
  return s;
}

std::string hex(int b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}
// Keys pressed together, then let go together.
std::string chord(std::vector<int> notes) {
  std::string on = "midi-in 90", off = "midi-in 80";
  for (int n : notes) {
    on += " " + hex(n) + " 64";
    off += " " + hex(n) + " 40";
  }
  return on + "\nwait 30\n" + off + "\nwait 30\n";
}
std::string key(int note) { return chord({note}); }

// The save command through the new-name entry.
const std::string saveAsKeys =
    "click 520 8\nwait 100\nclick 140 184\nwait 100\ntype KEYS\nkey RETURN\nwait 100\n"
    "click 300 300\nwait 100\n";

// --- running it -------------------------------------------------------------

// The header and the steps that hold something, each with its number, for
// a failure to show.
std::vector<std::string> filledLines(const std::string& song) {
  std::vector<std::string> out;
  const std::string empty = "    0  0    0  0    0  0    0  0    0  0    0  0    0  0    0  0";
  size_t start = 0;
  for (int line = 0; start < song.size(); ++line) {
    size_t end = song.find("\r\n", start);
    if (end == std::string::npos) end = song.size();
    const std::string text = song.substr(start, end - start);
    if (text != empty) out.push_back(std::to_string(line - 1) + ":" + text);
    start = end + 2;
  }
  return out;
}

class MidiEntryByClicks : public ::testing::Test {
 protected:
  // The song the script leaves saved as KEYS.SDT.
  std::string saved(const std::string& script) {
    TemporaryFolder folder;
    // Keys played before the editor is up are lost, as they are on the
    // board before the program puts it into UART mode.
    host::HostOptions options = apptest::headlessRun(folder, "wait 300\n" + script + saveAsKeys);
    const int status =
        host::runHeadless(options, apptest::editorProgram, host::MachinePlacement(folder.path()));
    EXPECT_EQ(status, 0);
    return folder.read("KEYS.SDT");
  }
  // The same song by keys and by clicks.
  void expectSame(const std::string& byKeys, const std::string& byClicks) {
    const std::string keyed = saved(byKeys), clicked = saved(byClicks);
    EXPECT_GT(clicked.size(), std::string(" 120   0   0\r\n").size());
    EXPECT_EQ(filledLines(keyed), filledLines(clicked));
    EXPECT_TRUE(keyed == clicked);
  }
};

// The scale with the pointer resting over the staff: the keys move the
// cursor away from it, and it stays where they put it.
TEST_F(MidiEntryByClicks, CMajorScale) {
  std::string keys = "move 60 100\nwait 20\n", clicks;
  const int notes[] = {60, 62, 64, 65, 67, 69, 71, 72};
  for (int i = 0; i < 8; ++i) {
    keys += key(notes[i]);
    clicks += at(i, 14 - i);
  }
  expectSame(keys, clicks);
}

// A click where the pointer rests, after the keys moved the cursor away,
// acts there, and the keys go on from there.
TEST_F(MidiEntryByClicks, AClickWhereThePointerRests) {
  const std::string keys = "move 60 87\nwait 20\n" + key(60) +
                           "down left\nwait 50\nup left\nwait 50\n" + key(62) + key(64);
  expectSame(keys, at(0, 14) + at(0, 10) + at(0, 13) + at(1, 12));
}

// Three keys held together are one step; a C with its C sharp takes the
// D flat for the second, the C's place being taken; stems down and eighths.
TEST_F(MidiEntryByClicks, ChordsOfHeldKeys) {
  const std::string keys = chord({60, 64, 67}) + cell(7) + cell(7) + chord({48, 49, 72}) +
                           "midi-in 90 3C 64\nwait 20\nmidi-in 90 40 64\nwait 20\n"
                           "midi-in 80 3C 00\nwait 20\nmidi-in 90 43 64\nwait 20\n"
                           "midi-in 80 40 00 43 00\nwait 20\n";
  const std::string clicks = at(0, 14) + at(0, 12) + at(0, 10) + cell(7) + cell(7) + at(1, 21) +
                             flat + at(1, 20) + flat + at(1, 7) + at(2, 14) + at(2, 12) + at(2, 10);
  expectSame(keys, clicks);
}

// Black keys as the key in force writes them: in three flats E, A and B
// flat are plain, D and G flat carry the flat, E natural the natural sign;
// from the D major signature on, F and C sharp are plain, D and A sharp
// carry the sharp, F natural the natural sign.
TEST_F(MidiEntryByClicks, BlackKeysInTheKeyInForce) {
  const std::string threeFlats = keySignatureTool(0, 6) + at(0, 10) + cell(5);
  const std::string dMajor = keySignatureTool(6, 3) + at(7, 10) + cell(5);
  std::string keys = threeFlats + cursorTo(1);
  for (int n : {63, 68, 70, 61, 66, 64}) keys += key(n);
  keys += dMajor + cursorTo(8);
  for (int n : {66, 61, 63, 70, 65}) keys += key(n);
  const std::string clicks = threeFlats + at(1, 12) + at(2, 9) + at(3, 8) + flat + at(4, 13) +
                             at(5, 10) + flat + natural + at(6, 12) + natural + dMajor + at(8, 11) +
                             at(9, 14) + sharp + at(10, 13) + at(11, 9) + sharp + natural +
                             at(12, 11) + natural;
  expectSame(keys, clicks);
}

// Beyond the staff: the E above high C is the E of position 5 with the
// octave-up shift, the G below low C that of position 24 with octave down,
// the C sharp two octaves above high C the sharp of position 0 one up;
// notes beyond even that (an F sharp above it, a G sharp far below) only
// sound, and the cursor stays.
TEST_F(MidiEntryByClicks, BeyondTheStaffWithTheOctaveShift) {
  const std::string keys = key(88) + key(31) + key(102) + key(97) + key(20);
  const std::string clicks = octaveUp + at(0, 5) + octaveUp + octaveDown + at(1, 24) + octaveDown +
                             octaveUp + sharp + at(2, 0) + sharp + octaveUp;
  expectSame(keys, clicks);
}

// A rest tool: any key places the rest and moves on, a chord one rest; the
// triplet mark as the palette has it, for rests and notes alike; the
// palette's accidental and octave buttons give way to the key's spelling.
TEST_F(MidiEntryByClicks, RestsTripletsAndTheButtons) {
  const std::string keys = cell(15) + key(60) + chord({40, 43}) + triplet + cell(17) + key(72) +
                           cell(5) + sharp + octaveUp + key(62) + key(61);
  const std::string clicks = cell(15) + at(0, 14) + at(1, 26) + triplet + cell(17) + at(2, 7) +
                             cell(5) + at(3, 13) + sharp + at(4, 14) + octaveUp;
  expectSame(keys, clicks);
}

// The last step of a page turns to the next.
TEST_F(MidiEntryByClicks, TheCursorTurnsThePage) {
  std::string keys = cursorTo(44), clicks;
  for (int i = 0; i < 8; ++i) {
    keys += key(60 + 2 * (i % 3));
    if (i == 4) clicks += nextPage;
    clicks += at((44 + i) % 48, 14 - i % 3);
  }
  expectSame(keys, clicks);
}

// A keyed step is one change: undone, the whole chord goes; made again, it
// all comes back.
TEST_F(MidiEntryByClicks, UndoOfAKeyedStep) {
  const std::string keys = chord({60, 64, 67}) + key(69) + undo + undo + redo;
  expectSame(keys, at(0, 14) + at(0, 12) + at(0, 10));
  // Undo leaves the cursor where the keys put it, as it does after clicks.
  expectSame(chord({60, 64, 67}) + key(69) + undo + key(71),
             at(0, 14) + at(0, 12) + at(0, 10) + at(2, 8));
}

// Keys that come while a click's operation runs (here the erase command's
// question) are not entered, and those held through it count as let go.
TEST_F(MidiEntryByClicks, KeysDuringAnOperationAreNotEntered) {
  const std::string keys =
      "midi-in 90 3C 64\nwait 30\nclick 560 8\nwait 100\n"
      "midi-in 90 3E 64 80 3C 00\nwait 30\nclick 300 10 right\nwait 100\n"
      "midi-in 80 3E 00\nwait 30\n" +
      key(64);
  expectSame(keys, at(0, 14) + at(0, 12));
}

// Each key sounds while held, on MIDI as an audition does: the reset and
// the program change before the first, then a note-on at the song's
// velocity and the note-off at the release; the next keys need no reset
// until the voice changes. Keys sound with every tool, the edit tool too.
TEST(MidiThru, KeysSoundWhileHeld) {
  TemporaryFolder folder;
  const std::string script =
      "wait 600\nmidi-in 90 3C 64\nwait 30\nmidi-in 90 40 64\nwait 30\n"
      "midi-in 80 3C 00 40 00\nwait 30\nclick 135 4\nwait 100\n"
      "click 12 190\nwait 50\nmidi-in 95 43 10\nwait 30\nmidi-in 43 00\n"
      "wait 30\n";
  host::HostOptions options = apptest::headlessRun(folder, script);
  options.mpu = {host::MidiSinkChoice::Log, ""};
  options.midiLog = folder.file("midi.log");
  ASSERT_EQ(
      host::runHeadless(options, apptest::editorProgram, host::MachinePlacement(folder.path())), 0);
  std::vector<int> sent;
  for (const apptest::MidiLogLine& l : apptest::readMidiLog(folder.file("midi.log"))) {
    sent.insert(sent.end(), l.bytes.begin(), l.bytes.end());
  }
  const std::vector<int> reset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  std::vector<int> expected = reset;
  expected.insert(expected.end(), {0xC0, 0x00, 0x90, 0x3C, 0x4F, 0x90, 0x40, 0x4F, 0x90, 0x3C, 0x00,
                                   0x90, 0x40, 0x00});
  expected.insert(expected.end(), reset.begin(), reset.end());
  expected.insert(expected.end(), {0xC0, 0x01, 0x90, 0x43, 0x4F, 0x90, 0x43, 0x00});
  EXPECT_EQ(sent, expected);
}

}  // namespace
