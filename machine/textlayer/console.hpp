// The MS-DOS console of the PC-98: the byte stream a program prints,
// interpreted onto the text layer.
//
// Characters: printable ASCII and half-width katakana (0xA1-0xDF) take one
// cell; a Shift-JIS lead byte and its trail byte make one character of
// textCharacterWidth cells. A lead byte without a valid trail byte is shown
// as an unknown one-cell character. A character split between two writes
// is joined.
//
// Control bytes: LF goes to column 1 of the next row (scrolling at the
// bottom), CR to column 1, BS one column left, TAB to the next multiple of
// eight; the others show nothing.
//
// Sequences (ESC is 0x1B; n defaults to 1, a missing row or column to 1):
//   ESC[r;cH, ESC[r;cf  cursor to row r, column c
//   ESC[nA/B/C/D        cursor up/down/right/left n, stopping at the edge
//   ESC[0J ESC[1J ESC[2J  erase to the end / from the start of the screen /
//                       all of it (and the cursor home)
//   ESC[0K ESC[1K ESC[2K  erase to the end / from column 1 up to and with
//                       the cursor / the whole of the row
//   ESC[...m            0 white, normal; 7 reverse; 8 secret; 4 underline;
//                       30-37 colour, 40-47 colour reversed (the cell
//                       filled, the glyph cut out); 17-23 as 31-37, 16 as 30
//   ESC[s, ESC[u        save, restore the cursor
//   ESC[>1h, ESC[>1l    hide, show the function-key line
//   ESC[>5h, ESC[>5l    hide, show the cursor
//   ESC*                clear the screen, cursor home
// Other sequences are read to their end and ignored. Erased cells take the
// current attribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine/textlayer/textlayer.hpp"

namespace pc98 {

class Console {
 public:
  explicit Console(TextLayer& layer) : text_(layer) {}

  // Prints bytes. When echo is given, the characters printed (not the
  // sequences) are appended to it as UTF-8, LF as '\n': the console as a
  // terminal would show it.
  void write(const uint8_t* bytes, size_t count, std::string* echo = nullptr);

 private:
  enum State { StateText, StateTrail, StateEscape, StateSequence };
  static constexpr int maxParameters = 8;
  static constexpr int maxParameterValue = 9999;

  void text(uint8_t b, std::string* echo);
  void character(uint16_t code, std::string* echo);
  void sequenceByte(uint8_t b);
  void runSequence(uint8_t final);
  void setAttributes();
  int parameter(int index, int missing) const;

  TextLayer& text_;
  State state_ = StateText;
  uint8_t lead_ = 0;
  int parameters_[maxParameters] = {};
  int parameterCount_ = 0;      // parameters started, at most maxParameters
  bool privateMarker_ = false;  // '>' after ESC[
  int savedRow_ = 0;
  int savedColumn_ = 0;
};

}  // namespace pc98
