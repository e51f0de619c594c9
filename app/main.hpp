// The program's entry point. A host attaches a machine (attachMachine) and
// calls it; the result is the exit status.
#pragma once

// `startSong`, when given, is a song file of the current folder (a
// Shift-JIS name) loaded once the editor is up.
int tavriMain(int argc, char** argv, const char* startSong = nullptr);

// The program's records as a freshly loaded program has them (tavriMain
// starts with it; the export tools too).
void resetRunState();
