// Whether a song file is whole. The song reader takes numbers as a stream
// and stops quietly at the first field that is none, so a damaged file
// would load as a shorter song; the export tools refuse it instead. A
// whole file is what the save command writes: a header line of three
// decimal numbers, then one line per step of eight code and place pairs
// (up to four and two hexadecimal digits), at most 1920 steps; blank
// lines are allowed.
#pragma once

#include <string>

// Reads `dosName` (Shift-JIS, current folder) through the attached
// machine's file services. true when it is whole; otherwise false with
// what is wrong (for a message after the file's name).
bool songFileWhole(const char* dosName, std::string& problem);
