/*
 * Scans the arguments in order, each match overwriting its global; nothing is reset first, so a
 * second call starts from the values the previous one left.
 */
#include "base/options.hpp"

int16_t displayScheme = 0;
int16_t requestedDevice = 0;

void readOptionLetters(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    switch (argv[i][0]) {
      case 'n': displayScheme = 1; break;
      case 'c': case 'C': displayScheme = 2; break;
      default: break;
    }
    switch (argv[i][0]) {
      case 'm': case 'M': requestedDevice = 1; break;
      case 'r': case 'R': requestedDevice = 2; break;
      case 'f': case 'F': requestedDevice = 3; break;
      default: break;
    }
  }
}
