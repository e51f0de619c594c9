// The program's entry point. A host attaches a machine (attachMachine) and
// calls it; the result is the exit status.
#pragma once

#include "base/hardware.hpp"  // attachMachine

// What a host chooses for a run beside the command line's letters (from
// its long options and settings).
struct RunChoices {
  bool followPlay = false;  // a play marks the step it plays and turns to its page
  int language = 0;         // the texts' language: 0 Japanese, 1 English (base/texts.hpp)
};

// `startSong`, when given, is a song file of the current folder (a
// Shift-JIS name) loaded once the editor is up.
int tavriMain(int argc, char** argv, const char* startSong = nullptr,
              const RunChoices& choices = {});

// The program's records as a freshly loaded program has them (tavriMain
// starts with it; the export tools too).
void resetRunState();
