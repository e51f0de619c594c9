// tavri-export png against the editor's own screen: a page is, pixel for
// pixel, the score as the headless screenshots (pointer hidden) of the
// editor driven by clicks show it, the song loaded through the load command
// and the page turned to on the page bar, without the column cursor (no
// column of the export is the cursor's: it is the screenshot's own wherever
// the cursor is not); --all is the used pages one below the other.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

#include "app/session.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/export/testing/headless_play.hpp"

namespace {

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool readPng(const std::string& path, Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  p.width = image.width;
  p.height = image.height;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
}

std::string demoText(const std::string& name) {
  const auto bytes = exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) + "/data/songs/" + name);
  return std::string(bytes.begin(), bytes.end());
}

class PngExport : public ::testing::Test {
 protected:
  Picture exported(const std::string& path, const std::string& option, int scheme = 0) {
    songtools::ExportRequest request;
    request.command = songtools::ExportRequest::Png;
    request.song = path;
    request.scheme = scheme;
    request.output = path + option + std::to_string(scheme) + ".png";
    request.allPages = option == "--all";
    if (!request.allPages) request.page = std::stoi(option.substr(7));
    Picture p;
    EXPECT_EQ(songtools::exportPng(request), 0);
    EXPECT_TRUE(readPng(request.output, p));
    return p;
  }
  Picture screenshot(const std::string& path, int page, const std::string& letters, int column) {
    exporttest::HeadlessRun run;
    run.song = path;
    run.page = page;
    run.letters = letters;
    run.cursorColumn = column;
    run.screenshot =
        path + ".shot" + std::to_string(page) + letters + "-" + std::to_string(column) + ".png";
    EXPECT_EQ(exporttest::runEditorByClicks(run), 0);
    Picture p;
    EXPECT_TRUE(readPng(run.screenshot, p));
    return p;
  }
  // The page without the column cursor: the screen with the cursor on
  // column 1, but for that column, which the screen with the cursor on
  // column 0 shows bare.
  Picture score(const std::string& path, int page, const std::string& letters = "") {
    const Picture onFirst = screenshot(path, page, letters, 0);
    Picture picture = screenshot(path, page, letters, 1);
    EXPECT_FALSE(picture.rgb == onFirst.rgb) << "the cursor shows on the screen";
    // Column 1 of the upper row: 24 pixels from x = 72, 176 from y = 16.
    int16_t x = 0, y0 = 0;
    sessionStaffPoint(1, 0, x, y0);
    const int left = x - 24 / 2, top = y0 - 32;
    for (int y = top; y < top + 176; ++y) {
      const size_t at = (size_t(y) * 640 + size_t(left)) * 3;
      std::copy_n(onFirst.rgb.begin() + at, 24 * 3, picture.rgb.begin() + at);
    }
    return picture;
  }
  pc98::TemporaryFolder folder_;
};

TEST_F(PngExport, PagesAreTheHeadlessScreenshots) {
  // Two pages with a key signature on the first.
  folder_.write("MINUET.SDT", demoText("MINUET.SDT"));
  const std::string path = folder_.file("MINUET.SDT");
  const Picture page1 = exported(path, "--page=1");
  const Picture page2 = exported(path, "--page=2");
  const Picture shot1 = score(path, 1);
  const Picture shot2 = score(path, 2);
  EXPECT_EQ(page1.width, 640u);
  EXPECT_EQ(page1.height, 400u);
  EXPECT_TRUE(page1.rgb == shot1.rgb);
  EXPECT_TRUE(page2.rgb == shot2.rgb);
  EXPECT_FALSE(page1.rgb == page2.rgb);

  const Picture all = exported(path, "--all");
  EXPECT_EQ(all.width, 640u);
  ASSERT_EQ(all.height, 800u);
  std::vector<uint8_t> stacked = shot1.rgb;
  stacked.insert(stacked.end(), shot2.rgb.begin(), shot2.rgb.end());
  EXPECT_TRUE(all.rgb == stacked);
}

// The display schemes of the option letters n and c.
TEST_F(PngExport, SchemesAreTheOptionLetters) {
  folder_.write("ETUDE.SDT", demoText("ETUDE.SDT"));
  const std::string path = folder_.file("ETUDE.SDT");
  const struct {
    int scheme;
    const char* letter;
  } Cases[] = {{1, "n"}, {2, "c"}};
  const Picture analog = exported(path, "--page=2");
  for (const auto& c : Cases) {
    const Picture picture = exported(path, "--page=2", c.scheme);
    EXPECT_TRUE(picture.rgb == score(path, 2, c.letter).rgb) << "scheme " << c.scheme;
    EXPECT_FALSE(picture.rgb == analog.rgb) << "scheme " << c.scheme;
  }
}

}  // namespace
