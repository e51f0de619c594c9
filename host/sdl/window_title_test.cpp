// The window's title: the song as the file list shows it, its unsaved
// mark, and the songs folder or the disk image it lives in.
#include "host/sdl/window_title.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "machine/testing/recording_machine.hpp"

namespace host {
namespace {

TEST(WindowTitle, NamesTheSongItsChangesAndItsPlace) {
  const struct {
    const char* name;  // Shift-JIS
    bool unsaved;
    const char* title;
  } Cases[] = {
      {"", false, "TAVRI - new song - ~/TAVRI"},
      {"", true, "TAVRI - new song * - ~/TAVRI"},
      {"MINUET", false, "TAVRI - MINUET.SDT - ~/TAVRI"},
      {"MINUET", true, "TAVRI - MINUET.SDT * - ~/TAVRI"},
      {"\x8a\x79\x95\x88", false, "TAVRI - \xe6\xa5\xbd\xe8\xad\x9c.SDT - ~/TAVRI"},  // 楽譜
      {"A\x80", false, "TAVRI - A?.SDT - ~/TAVRI"},  // no character of CP932
  };
  for (const auto& c : Cases) EXPECT_EQ(windowTitle(c.name, c.unsaved, "~/TAVRI"), c.title);
}

TEST(WindowTitle, TheSongsFolderOrTheDiskImage) {
  pc98::TemporaryFolder home;
  std::filesystem::create_directories(home.file("Music/TAVRI"));
  home.write("SONGS.D88", "");
  const struct {
    const char* folder;  // of the placement, in the home folder
    const char* disk;    // --disk, in the home folder ("" for none)
    std::string shown;
  } Cases[] = {
      {"Music/TAVRI", "", "~/Music/TAVRI"},
      {".", "", "~"},
      {"Music/TAVRI", "SONGS.D88", "~/SONGS.D88"},
      {".", "SONGS.D88:TUNES", "~/SONGS.D88:TUNES"},
  };
  for (const auto& c : Cases) {
    HostOptions options;
    if (*c.disk) options.disk = home.file(c.disk);
    const MachinePlacement placement(home.file(c.folder));
    EXPECT_EQ(songsPlaceForTitle(options, placement, home.path()), c.shown) << c.folder << c.disk;
  }
  HostOptions options;
  EXPECT_EQ(songsPlaceForTitle(options, MachinePlacement(home.file("Music")), "/elsewhere"),
            std::filesystem::canonical(home.file("Music")).string());
}

}  // namespace
}  // namespace host
