/*
 * Puts together the window's title from a song's Shift-JIS name, its unsaved flag and a place
 * given as finished text.
 */
#include "host/sdl/window_title.hpp"

#include "host/common/machine_setup.hpp"
#include "host/common/songs_folder.hpp"
#include "machine/sjis.hpp"

namespace host {

namespace {

constexpr const char* programName = "TAVRI";
constexpr const char* songExtension = ".SDT";
constexpr const char* newSongTitle = "new song";
constexpr const char* unsavedMark = " *";

// A byte CP932 has no character for is shown as '?'.
std::string shownName(const std::string& sjis) {
  if (auto utf8 = pc98::sjisToUtf8(sjis)) return *utf8;
  std::string shown;
  // The byte is unsigned so that 80h and above fail the test; as a negative signed char it would
  // pass for ASCII.
  for (unsigned char c : sjis) shown += c < 0x80 ? char(c) : '?';
  return shown;
}

}  // namespace

std::string windowTitle(const std::string& sjisName, bool unsaved, const std::string& where) {
  // The extension goes on a real name only, so the placeholder stays "new song".
  const std::string song = sjisName.empty() ? newSongTitle : shownName(sjisName) + songExtension;
  return std::string(programName) + " - " + song + (unsaved ? unsavedMark : "") + " - " + where;
}

std::string songsPlaceForTitle(const HostOptions& options, const MachinePlacement& placement,
                               const std::string& home) {
  if (options.disk.empty()) return folderForTitle(placement.folder, home);
  const auto disk = diskOfOptions(options);
  // Only the image is a host path to shorten against home; the folder inside it is appended as it
  // stands.
  return folderForTitle(disk.image, home) + (disk.folder.empty() ? "" : ":" + disk.folder);
}

}  // namespace host
