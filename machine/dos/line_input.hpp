// Line input at the console, as MS-DOS edits it: typed characters are
// echoed, BS takes back the last character (both bytes of a double-byte
// one), ESC takes back the whole line, Return ends it. Characters beyond
// the room are refused whole; other control bytes are ignored, but for
// the code of Shift+Space, which is typed as a space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc98 {

class LineEditor {
 public:
  explicit LineEditor(size_t room) : room_(room) {}

  // One key byte. Appends what the console is to print to echo; true when
  // Return ended the line.
  bool key(uint8_t b, std::string& echo);
  const std::string& line() const { return line_; }

 private:
  void takeBack(std::string& echo);

  size_t room_;                 // bytes the line may hold
  std::string line_;            // Shift-JIS bytes typed so far
  std::vector<uint8_t> sizes_;  // bytes of each character of line_
  uint8_t lead_ = 0;            // a lead byte waiting for its trail byte, or 0
};

}  // namespace pc98
