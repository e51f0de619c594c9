// Runs of the editor back to back in one process, as a host may make
// them: each run starts from the records of a freshly loaded program
// (resetRunState), so a run gives the same screens, texts, logs and files
// whatever ran before it. The two sessions leave every module's state
// away from its start: the palette, the modifiers, the key, the page, the
// header, the edit tool, the history, a device chosen, a voice loaded, a
// song name and a play under way.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/headless.hpp"

namespace {

using pc98::TemporaryFolder;

// On the YM2203, the device found, in the dark-on-light scheme: an undo with nothing to
// undo, a whole note with a sharp, a key signature, a tie, the voice
// stepped up, a step heard, a note on page 2, the Play command stopped by
// ESC, and the song saved as AB.
const char* const fmSession =
    "wait 100\n"
    "key 0x1A\nwait 50\n"
    "click 36 380\nclick 60 87\n"
    "click 599 375\nclick 84 95\n"
    "click 12 380\nclick 108 100\n"
    "click 516 380\nclick 132 79\n"
    "click 136 3\nwait 100\nclick 136 3\nwait 100\n"
    "move 60 87\ndown right\nwait 200\nup right\nwait 100\n"
    "click 630 390\nwait 100\n"
    "click 36 380\nclick 60 87\n"
    "screenshot @page2.png nopointer\ntext @page2.txt\n"
    "click 630 375\nwait 100\n"
    "click 440 8\nwait 200\nclick 320 300\nwait 1500\nkey ESC\nwait 300\n"
    "click 520 8\nwait 100\nclick 140 184\nwait 100\n"
    "type AB\nkey RETURN\nwait 100\nclick 300 300\nwait 100\n"
    "screenshot @end.png nopointer\ntext @end.txt\n";

// On the MPU-401, asked for, beside a sound board: the edit tool's insert
// mode, a rest, a triplet, the channel and the tempo stepped, a change
// undone, and the Play command stopped by ESC.
const char* const mpuSession =
    "wait 100\n"
    "click 84 95\n"
    "click 10 190\nclick 10 190\nclick 60 87\n"
    "click 276 380\nclick 108 95\n"
    "click 583 375\nclick 132 79\n"
    "click 72 3\nwait 100\nclick 8 3\nwait 100\n"
    "key 0x1A\nwait 50\n"
    "screenshot @middle.png nopointer\ntext @middle.txt\n"
    "click 440 8\nwait 200\nclick 320 300\nwait 1000\nkey ESC\nwait 300\n"
    "screenshot @end.png nopointer\ntext @end.txt\n";

struct Session {
  const char* script;
  std::vector<std::string> arguments;
  bool mpu;  // an MPU-401 beside the sound board
};
const Session fmRun{fmSession, {"tavri", "c"}, false};
const Session mpuRun{mpuSession, {"tavri", "m"}, true};

// What a run left in its folder, by file name, and its exit status. An @
// in the script stands for the folder.
std::map<std::string, std::string> run(const Session& s) {
  TemporaryFolder folder;
  std::string script = s.script;
  for (size_t at; (at = script.find('@')) != std::string::npos;) {
    script.replace(at, 1, folder.path() + "/");
  }
  host::HostOptions options = apptest::headlessRun(folder, script, s.arguments);
  if (s.mpu) options.mpu = {host::MidiSinkChoice::Log, ""};
  options.midiLog = folder.file("midi.log");
  options.fmLog = folder.file("fm.log");
  const int status =
      host::runHeadless(options, apptest::editorProgram, host::MachinePlacement(folder.path()));
  std::map<std::string, std::string> left{{"status", std::to_string(status)}};
  for (const char* name : {"page2.png", "page2.txt", "middle.png", "middle.txt", "end.png",
                           "end.txt", "midi.log", "fm.log", "AB.SDT"}) {
    left[name] = folder.read(name);
  }
  return left;
}

TEST(BackToBack, EveryRunIsAsIfItWereTheFirst) {
  const auto fmFirst = run(fmRun);
  const auto fmAgain = run(fmRun);
  const auto mpuFirst = run(mpuRun);
  const auto mpuAgain = run(mpuRun);
  const auto fmAfterMpu = run(fmRun);
  // The sessions did what they are for.
  EXPECT_EQ(fmFirst.at("status"), "0");
  EXPECT_FALSE(fmFirst.at("fm.log").empty());
  EXPECT_FALSE(fmFirst.at("AB.SDT").empty());
  EXPECT_FALSE(fmFirst.at("page2.png").empty());
  EXPECT_EQ(mpuFirst.at("status"), "0");
  EXPECT_FALSE(mpuFirst.at("midi.log").empty());
  EXPECT_FALSE(mpuFirst.at("middle.png").empty());
  for (const auto& [name, bytes] : fmFirst) {
    EXPECT_EQ(fmAgain.at(name), bytes) << name << " of the FM session run again";
    EXPECT_EQ(fmAfterMpu.at(name), bytes) << name << " of the FM session after the MPU-401's";
  }
  for (const auto& [name, bytes] : mpuFirst) {
    EXPECT_EQ(mpuAgain.at(name), bytes) << name << " of the MPU-401 session run again";
  }
}

}  // namespace
