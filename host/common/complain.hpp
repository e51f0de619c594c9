// What the editor tells on its terminal: a line on standard error with
// "tavri: " before it (a bad option, a file that cannot be written, a song
// that was not kept, ...).
#pragma once

#include <string>

namespace host {

void complain(const std::string& message);

}  // namespace host
