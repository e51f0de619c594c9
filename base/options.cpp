/*
 * Fills programOptions from the arguments, letting each one set the display scheme, the device or
 * neither. It overwrites only what a letter names, so a fresh reading needs programOptionsReset
 * first.
 */
#include "base/options.hpp"

ProgramOptions programOptions;

void programOptionsReset() { programOptions = {}; }

void readOptionLetters(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    switch (argv[i][0]) {
      // Only the small letter counts here: N falls to default.
      case 'n':
        programOptions.displayScheme = 1;
        break;
      case 'c':
      case 'C':
        programOptions.displayScheme = 2;
        break;
      default:
        break;
    }
    switch (argv[i][0]) {
      case 'm':
      case 'M':
        programOptions.requestedDevice = 1;
        break;
      case 'r':
      case 'R':
        programOptions.requestedDevice = 2;
        break;
      case 'f':
      case 'F':
        programOptions.requestedDevice = 3;
        break;
      default:
        break;
    }
  }
}
