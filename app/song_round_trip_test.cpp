// A song's whole life across runs of the editor: written by clicks, saved
// under a typed name, the editor ended; started again in the same folder,
// the song loaded (the same score on screen) and saved once more over its
// file (the same bytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main.hpp"
#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "testing/headless.hpp"
#include "testing/png_reader.hpp"

namespace {

using pc98::TemporaryFolder;

// The two grand-staff rows with their symbols and the column cursor.
std::vector<uint8_t> staffArea(const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> area;
  for (int y = 16; y <= 367; ++y) {
    const auto row = rgb.begin() + 3 * (y * 640 + 24);
    area.insert(area.end(), row, row + 3 * 600);
  }
  return area;
}

class SongRoundTrip : public ::testing::Test {
 protected:
  int run(const std::string& script) {
    host::HostOptions options = apptest::headlessRun(folder_, script);
    options.fm = false;
    return host::runHeadless(options, apptest::editorProgram,
                             host::MachinePlacement(folder_.path()));
  }
  TemporaryFolder folder_;
};

TEST_F(SongRoundTrip, SavedEndedStartedLoadedAndSavedAgain) {
  // Notes on two pages (quarters, a sharp, an eighth chord, a bar line,
  // an eighth on page 2), back to page 1, tempo 121, saved through the
  // new-name entry as RT, the editor ended.
  const std::string first =
      "wait 100\n"
      "click 60 87\nclick 84 95\n"
      "click 599 375\nclick 108 79\nclick 599 375\n"
      "click 176 380\nclick 132 103\nclick 132 91\n"
      "click 540 380\nclick 156 100\n"
      "click 630 390\nwait 100\n"
      "click 176 380\nclick 300 250\n"
      "click 630 375\nwait 100\n"
      "move 8 3\ndown left\nwait 100\nup left\nwait 300\n"
      "click 520 8\nwait 100\n"
      "click 140 184\nwait 100\n"
      "type RT\nkey RETURN\nwait 100\n"
      "click 300 300\nwait 100\n"
      "screenshot " +
      folder_.file("first.png") +
      " nopointer\n"
      "click 590 8\nwait 100\nclick 300 300\nwait 100\n";
  ASSERT_EQ(run(first), 0);
  const std::string saved = folder_.read("RT.SDT");
  ASSERT_EQ(saved.size(), 14u + 83u * 66u);  // up to step 82, the eighth on page 2
  EXPECT_EQ(saved.substr(0, 14), " 121   0   0\r\n");

  // Started again: RT.SDT is place 0 of the load list; in the save list
  // the new-name entry stands before it.
  const std::string second =
      "wait 100\n"
      "click 490 8\nwait 100\n"
      "click 140 184\nwait 100\n"
      "click 300 300\nwait 100\n"
      "screenshot " +
      folder_.file("second.png") +
      " nopointer\n"
      "text " +
      folder_.file("second.txt") +
      "\n"
      "click 520 8\nwait 100\n"
      "move 252 184\nwait 100\n"  // pointing highlights the entry a click then takes
      "click 252 184\nwait 100\n"
      "click 300 300\nwait 100\n"
      "click 590 8\nwait 100\nclick 300 300\nwait 100\n";
  ASSERT_EQ(run(second), 0);
  EXPECT_EQ(folder_.read("RT.SDT"), saved);
  const std::string rows = folder_.read("second.txt");
  EXPECT_NE(rows.find("121"), std::string::npos);
  EXPECT_NE(rows.find("RT"), std::string::npos);

  // Page 1 as the first run left it and as the load shows it: the same
  // staff, symbols and column cursor, pixel for pixel.
  const auto one = hosttest::readPng(folder_.file("first.png")).rgb;
  const auto two = hosttest::readPng(folder_.file("second.png")).rgb;
  ASSERT_EQ(one.size(), 640u * 400u * 3u);
  ASSERT_EQ(two.size(), one.size());
  EXPECT_TRUE(staffArea(one) == staffArea(two));
  EXPECT_FALSE(staffArea(one) ==
               staffArea(hosttest::readPng(TAVRI_SOURCE_DIR "/docs/screenshot.png").rgb));
}

}  // namespace
