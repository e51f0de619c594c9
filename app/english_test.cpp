// The English face (--lang=en) under the headless runner: the header's
// words and pictures, the file list, the questions and their blanks, the
// play's prompt and a message, in English where the Japanese stand; and
// the Japanese pictures kept by a glyph sheet without English ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/testing/recording_machine.hpp"
#include "testing/headless.hpp"
#include "testing/scenario.hpp"

namespace {

using pc98::TemporaryFolder;

class EnglishFace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    folder_.write("A.SDT",
                  " 120   0   0\r\n    5   e    0   0    0   0    0   0    0   0    0   0"
                  "    0   0    0   0\r\n");
  }
  std::vector<std::string> run(const std::string& script, int language = 1) {
    folder_.write("script.txt", script);
    host::HostOptions options;
    options.dataDir = TAVRI_SOURCE_DIR "/data";
    options.language = language;
    return apptest::runScenario(folder_.file("script.txt"), options);
  }
  TemporaryFolder folder_;
};

TEST_F(EnglishFace, EveryTextStandsInEnglishWhereTheJapaneseStands) {
  const std::string none(38, ' ');
  EXPECT_EQ(
      run("wait 100\n"
          "#expect text 1 11 \"CH= 1   Voice  1\"\n"
          "#expect text 1 69 \"New Quit< 1>\"\n"
          "#expect glyph 0 176 556 190 576 224\n"
          "click 440 8\nwait 100\n#expect text 13 31 \"No notes to play\"\n"
          "click 300 300\nwait 100\n"
          "click 490 8\nwait 100\n#expect text 12 7 \"Load\"\n"
          "click 130 184\nwait 100\n"
          "#expect text 12 27 \"Load A.SDT?  left: yes / right: cancel\"\n"
          "click 300 300\nwait 100\n"
          "click 560 8\nwait 100\n"
          "#expect text 13 33 \"New song?  left: yes / right: cancel\"\n"
          "click 400 8 right\nwait 100\n#expect text 13 31 \"" +
          none +
          "\"\n"
          "click 440 8\nwait 100\n#expect text 13 30 \"  click or Space to start  \"\n"
          "key SPACE\nwait 100\n#expect text 13 30 \"  click or any key to stop \"\n"
          "key ESC\nwait 100\n#expect text 13 30 \"                           \"\n"
          "click 10 190\nclick 10 190\nwait 100\n#expect glyph 0 176 576 190 596 224 inverted\n"
          "click 590 8\nwait 100\n#expect text 13 33 \"Quit?  left: yes / right: cancel\"\n"
          "click 300 300\nwait 100\n#expect ended\n"),
      std::vector<std::string>{});
}

// The Japanese face is the default: the same script's places hold the
// Japanese texts.
TEST_F(EnglishFace, JapaneseIsTheDefault) {
  EXPECT_EQ(run("wait 100\n#expect text 1 11 \"CH= 1   音色  1\"\n"
                "#expect glyph 0 176 556 242 576 276\n"
                "click 560 8\nwait 100\n#expect text 13 33 \"消去 (右/中止)\"\n"
                "click 400 8 right\nwait 100\n",
                0),
            std::vector<std::string>{});
}

// A glyph sheet of its own, without the English pictures, keeps its
// Japanese ones in the English face.
TEST_F(EnglishFace, ASheetWithoutEnglishPicturesShowsItsJapaneseOnes) {
  std::ifstream in(TAVRI_SOURCE_DIR "/data/TAVRI.GDT", std::ios::binary);
  std::string sheet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(sheet.size(), 32000u);
  for (int y = 140; y <= 230; ++y)
    for (int x = 504 / 8; x < 640 / 8; ++x) sheet[size_t(80 * y + x)] = 0;
  folder_.write("TAVRI.GDT", sheet);
  EXPECT_EQ(run("wait 100\n#expect glyph 0 176 556 242 576 276\n"
                "#expect text 1 11 \"CH= 1   Voice  1\"\n"),
            std::vector<std::string>{});
}

}  // namespace
