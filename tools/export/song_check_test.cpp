// Whole and damaged song files: a damaged file is refused with the line
// where it goes wrong, where the reader would quietly load a shorter song.
#include "tools/export/song_check.hpp"

#include <gtest/gtest.h>

#include "app/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/tool_machine.hpp"

namespace {

const std::string Header = " 120   0   0\r\n";
const std::string Step = "   15  e    0  0    0  0    0  0    0  0    0  0    0  0    0  0\r\n";

// Each case overwrites the same file and looks for a fragment of the message, line number
// included. Two cases are cut from Step, whose text is 64 characters before the line end: keeping
// 61 and adding " zz" swaps only the last field, so the count of sixteen still holds and the digit
// test must refuse it. Putting "12345" over the first five characters likewise changes only the
// first code.
TEST(SongCheck, WholeAndDamagedFiles) {
  const struct {
    const char* what;
    std::string text;
    const char* problem;  // nullptr: whole
  } Cases[] = {
      {"header alone", Header, nullptr},
      {"header without line end", " 120   0   0", nullptr},
      {"two steps and blank lines", Header + Step + "\r\n" + Step + "\r\n\r\n", nullptr},
      {"Ctrl-Z after the last step", Header + Step + "\x1a garbage", nullptr},
      {"empty file", "", "no header line"},
      {"header of two numbers", " 120   0\r\n" + Step, "line 1 is no header"},
      {"letters in the header", " 1x0   0   0\r\n", "line 1 is no header"},
      {"a step cut short", Header + Step + "   15  e    0  0\r\n", "line 3 is no step"},
      {"a field that is no number", Header + Step.substr(0, 61) + " zz\r\n", "line 2 is no step"},
      {"a code of five digits", Header + "12345" + Step.substr(5), "line 2 is no step"},
      {"binary bytes", Header + std::string("\x89PNG\r\n\x1a\n", 8), "line 2 is no step"},
  };
  pc98::TemporaryFolder folder;
  host::ToolMachine tool(folder.path());
  attachMachine(&tool);
  for (const auto& c : Cases) {
    folder.write("SONG.SDT", c.text);
    std::string problem;
    const bool whole = songFileWhole("SONG.SDT", problem);
    // A case without an expected message must be found whole; the others must be refused.
    EXPECT_EQ(whole, c.problem == nullptr) << c.what << ": " << problem;
    if (c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
  }
  // One step more than the Score holds.
  std::string tooLong = Header;
  // 1921 steps, one above the limit, each valid by itself, so that only the count can be at fault.
  for (int s = 0; s < 1921; ++s) tooLong += Step;
  folder.write("SONG.SDT", tooLong);
  std::string problem;
  EXPECT_FALSE(songFileWhole("SONG.SDT", problem));
  EXPECT_NE(problem.find("more than 1920 steps"), std::string::npos) << problem;
  // Detached before `tool` and `folder` are destroyed at the end of the test, so the program is
  // not left attached to a machine that is gone.
  attachMachine(nullptr);
}

}  // namespace
