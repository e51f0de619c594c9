// The program's entry point. A host attaches a machine (attachMachine) and
// calls it; the result is the exit status.
#pragma once

int tavriMain(int argc, char** argv);

// The program's records as a freshly loaded program has them (tavriMain
// starts with it; the export tools too).
void resetRunState();
