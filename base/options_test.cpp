/*
 * Runs argument lists through readOptionLetters and compares the two resulting fields of the
 * shared programOptions with a table of expected values.
 */
#include "base/options.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
  std::vector<const char*> args;
  int displayScheme, requestedDevice;
};

TEST(OptionLetters, OnlyTheFirstCharacterCountsAndTheLastLetterWins) {
  const Case cases[] = {
      {{}, 0, 0},         {{"M"}, 0, 1},
      {{"n", "M"}, 1, 1}, {{"mf"}, 0, 1},
      {{"m", "f"}, 0, 3}, {{"c", "n"}, 1, 0},
      {{"C"}, 2, 0},      {{"N", "x", "/c", "-c", "--fm=off"}, 0, 0},
      {{"r"}, 0, 2},      {{"R", "cf"}, 2, 2},  // "cf" is the display letter c alone
      {{"nm"}, 1, 0},                           // "nm" is the display letter n; m is not looked at
  };
  for (const auto& c : cases) {
    // The options are global, so without this reset a letter from one case would carry over into
    // the next.
    programOptionsReset();
    // Fills argv[0], which the reader skips; without it a case's first argument would be ignored.
    std::vector<const char*> argv{"tavri"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    readOptionLetters(int(argv.size()), argv.data());
    EXPECT_EQ(programOptions.displayScheme, c.displayScheme) << testing::PrintToString(c.args);
    EXPECT_EQ(programOptions.requestedDevice, c.requestedDevice) << testing::PrintToString(c.args);
  }
}

}  // namespace
