// Where the song tools find a song: a host file, or a song inside a disk
// image (IMAGE::NAME or IMAGE::FOLDER/NAME), and which host file a song
// path stands on (the song file, or the image that holds it).
#pragma once

#include <string>

#include "machine/dos/image_folder.hpp"

namespace songtools {

// A song file's host path as the DOS services take it.
struct SongPath {
  std::string folder;       // host folder, the DOS current folder
  std::string dosName;      // Shift-JIS file name
  pc98::DiskLocation disk;  // the disk image served in place of the folder, when disk.image is set
};
// The name inside an image is taken as `tavri-export list` prints it: UTF-8,
// with \xNN for a byte as it stands (so a name that is no Shift-JIS, or
// holds a control character, is reached all the same). false with a
// message.
bool splitSongPath(const std::string& path, SongPath& out, std::string& error);
// Whether a song path names a song inside a disk image.
bool inDiskImage(const std::string& path);
// The host file a song path stands on: the song file itself, or the disk
// image it lies in; "" when the path names no song.
std::string hostFileOf(const std::string& songPath);

}  // namespace songtools
