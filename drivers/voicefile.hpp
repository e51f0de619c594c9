// The voice file FM.TDT as the YM2203 driver reads it: text records of
// eight lines, a voice's name and then its register values.
#pragma once

#include <cstdint>

constexpr char VoiceFileName[] = "FM.TDT";
constexpr int fmVoiceValues = 25;  // register values of one voice
constexpr int fmVoiceLines = 8;    // lines of one record of FM.TDT
constexpr int fmLineSize = 128;    // line buffer: at most 127 characters a line

// One voice as read from FM.TDT: its name line and its register values in
// file order (line 2 operators 1-4, line 3 operators 1-4, … line 8).
struct FmVoice {
  char name[fmLineSize] = {};          // the record's first line, line end kept
  uint8_t values[fmVoiceValues] = {};  // 0 where the file holds no number
};
