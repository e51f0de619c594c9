// The option letters of the command line: only the first character of each
// argument counts.
//   n      displayScheme 1 (8 colours, light on dark)
//   c, C   displayScheme 2 (8 colours, dark on light)
//   m, M   requestedDevice 1 (MPU-401)
//   r, R   requestedDevice 2 (MIDI on the RS-232C port)
//   f, F   requestedDevice 3 (YM2203 FM)
// Other arguments are ignored; the last letter of a kind counts.
#pragma once

#include <cstdint>

// The languages of the program's texts and lettered pictures: the columns
// of base/texts.cpp and of the picture rectangles in base/imagerects.hpp.
enum Language : int16_t {
  LanguageJapanese = 0,  // the program's own face, the default
  LanguageEnglish = 1,
  languageCount
};

// The run's options, written only while the command line is read and the
// host's choices (RunChoices, app/main.hpp) are taken.
struct ProgramOptions {
  int16_t displayScheme = 0;            // 0 analog 16 colours, 1 letter n, 2 letter c
  int16_t requestedDevice = 0;          // 0 automatic, 1 MPU-401, 2 RS-232C, 3 YM2203
  bool followPlay = false;              // a play marks the step it plays and turns to its page
  int16_t language = LanguageJapanese;  // a Language: the texts and lettered pictures
};
extern ProgramOptions programOptions;
void programOptionsReset();

void readOptionLetters(int argc, const char* const* argv);
