// Where the programs find what was installed with them. The data folder
// lies where the install put it relative to the executable (share/tavri
// beside bin/), found from the executable's own location at run time, so
// an installed tree that is moved or copied elsewhere works as it stands.
#pragma once

#include <string>

namespace host {

// The folder of the running executable ("" when it cannot be told).
std::string executableFolder();
// The installed data folder as seen from the executable.
std::string installedDataFolder();
// The source tree's data/ when the executable is one of the build's own
// (make run, the tests), else "".
std::string sourceDataFolder();

}  // namespace host
