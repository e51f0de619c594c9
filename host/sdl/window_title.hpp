// The window's title: the program, the song as the file list shows it
// (or "new song" while it has no name), " *" while it has changes not
// saved, and where it lives: the songs folder, or the disk image served
// as that folder.
//
//   TAVRI - MINUET.SDT * - ~/TAVRI
//   TAVRI - new song - ~/disks/SONGS.D88:TUNES
//
// The program tells the window of its song by the copies it leaves with
// the machine (pc98::Machine::setSongKeeper): their name and unsaved mark.
#pragma once

#include <string>

#include "host/common/options.hpp"
#include "host/headless/runner.hpp"

namespace host {

// The title for the song named `sjisName` (Shift-JIS, without its .SDT;
// "" for a new song) in `where`.
std::string windowTitle(const std::string& sjisName, bool unsaved, const std::string& where);

// Where the run's songs live, as the title shows it: the disk image of
// --disk (with its folder after ':'), else the placement's folder;
// absolute, the home folder written as ~.
std::string songsPlaceForTitle(const HostOptions& options, const MachinePlacement& placement,
                               const std::string& home);

}  // namespace host
