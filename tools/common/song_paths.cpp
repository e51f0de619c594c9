/*
 * Splits a song path into the folder and Shift-JIS file name that the DOS services take, and finds
 * the host file behind it. The marker "::" chooses between two readings, a song in a disk image or
 * a plain host file, and hostFileOf reuses that split.
 */
#include "tools/common/song_paths.hpp"

#include <cctype>
#include <optional>

#include "machine/dos/dos.hpp"
#include "machine/dos/dos_names.hpp"
#include "machine/sjis.hpp"

namespace songtools {

bool inDiskImage(const std::string& path) { return path.find("::") != std::string::npos; }

bool splitSongPath(const std::string& path, SongPath& out, std::string& error) {
  out = {};
  if (inDiskImage(path)) {
    // The last "::" splits, so an image path may hold one itself: "a::b.hdi::X.SDT" gives the
    // image "a::b.hdi".
    const size_t at = path.rfind("::");
    const std::string inside = path.substr(at + 2);
    // A '\' that begins a \xNN of the name is no folder's end.
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    size_t slash = std::string::npos;
    for (size_t i = 0; i < inside.size(); ++i) {
      // An escape needs two hex digits after the x: "A\x41.SDT" has no folder, while "A\xyz.SDT"
      // ends its folder at A.
      const bool escape = inside[i] == '\\' && i + 3 < inside.size() && inside[i + 1] == 'x' &&
                          isHex(inside[i + 2]) && isHex(inside[i + 3]);
      if (inside[i] == '/' || (inside[i] == '\\' && !escape)) slash = i;
    }
    out.folder.assign(1, '.');
    out.disk.image = path.substr(0, at);
    out.disk.folder = slash == std::string::npos ? "" : inside.substr(0, slash);
    auto dos =
        pc98::dosNameFromShown(slash == std::string::npos ? inside : inside.substr(slash + 1));
    if (out.disk.image.empty() || !dos || dos->empty()) {
      error = "'" + path + "' is no song in a disk image (IMAGE::NAME.SDT)";
      return false;
    }
    out.dosName = *dos;
    return true;
  }
  const size_t slash = path.rfind('/');
  // The root keeps its slash: "/A.SDT" gives "/", where cutting at 0 would leave an empty folder.
  out.folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A host name DOS could not hold is reached through its alias.
  std::optional<std::string> dos = pc98::hostFolderDosName(out.folder, name);
  // An empty answer from the folder lookup falls back to converting the name itself; a conversion
  // without a result is refused below.
  if (dos->empty()) dos = pc98::utf8ToSjis(name);
  if (name.empty() || !dos) {
    error = "'" + path + "' is no song file name";
    return false;
  }
  out.dosName = *dos;
  return true;
}

std::string hostFileOf(const std::string& songPath) {
  SongPath where;
  std::string ignored;
  if (!splitSongPath(songPath, where, ignored)) return songPath;
  return where.disk.image.empty() ? pc98::hostFolderPath(where.folder, where.dosName)
                                  : where.disk.image;
}

}  // namespace songtools
