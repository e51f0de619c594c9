// The program's entry point. A host attaches a machine (attachMachine) and
// calls it; the result is the exit status.
#pragma once

int tavriMain(int argc, char** argv);
