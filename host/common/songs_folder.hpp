// The folder of songs a run of the editor works in, as the DOS current
// folder, and the song named on the command line.
//
// The window's editor, started outside a folder of songs (one without any
// .SDT file, 新規.SDT included), works in the user's songs folder: ~/TAVRI
// when it exists, else TAVRI in the music folder (xdg-user-dir MUSIC, the
// home folder when there is none). That folder is made the first time and
// given the demo songs and 新規.SDT, never over a file. --songs=DIR names
// another folder, made the same way when missing; a song file named on
// the command line puts the run in the song's folder. Headless runs keep
// the current folder unless told otherwise: tests and batch work never
// touch the user's songs.
#pragma once

#include <string>
#include <vector>

#include "host/common/options.hpp"

namespace host {

struct SongsFolder {
  std::string folder = ".";  // host folder, the DOS current folder
  std::string startSong;     // Shift-JIS name of the song loaded at start, "" for none
  bool make = false;         // made and given the demo songs when missing
};

// The user's folders the choice looks at.
struct UserFolders {
  std::string home;   // $HOME, "" when unset
  std::string music;  // what xdg-user-dir MUSIC says, "" when it says nothing
};
UserFolders userFolders();

// True when the folder holds a file whose name ends in .SDT (any case).
bool holdsSongs(const std::string& folder);

// The folder for the options. false with a message for a song file that
// is missing or whose name the editor cannot take.
bool chooseSongsFolder(const HostOptions& options, const UserFolders& user, SongsFolder& out,
                       std::string& error);

// Makes a folder chosen with `make` when it is missing, with parents, and
// copies into it the demo songs and 新規.SDT found in the first data
// folder that has them (data/songs/*.SDT, data/新規.SDT). A file already
// there is never written over. false with a message when the folder
// cannot be made.
bool prepareSongsFolder(const SongsFolder& songs, const std::vector<std::string>& dataFolders,
                        std::string& error);

// The folder as the window's title shows it: absolute, the home folder
// written as ~.
std::string folderForTitle(const std::string& folder, const std::string& home);

}  // namespace host
