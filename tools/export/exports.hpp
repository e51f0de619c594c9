// The export commands. Each returns the exit status, with a message on
// standard error when it is not 0; a failed export leaves no output file.
#pragma once

#include "tools/export/arguments.hpp"

namespace songtools {

int exportMidi(const ExportRequest& request);
int exportWav(const ExportRequest& request);
int exportVgm(const ExportRequest& request);
int exportS98(const ExportRequest& request);
int exportPng(const ExportRequest& request);
int exportMusicXml(const ExportRequest& request);

}  // namespace songtools
