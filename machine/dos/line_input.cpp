/*
 * Edits one line a key at a time: key() adds characters to line_ and to the echo, and takeBack()
 * undoes the last one in both. sizes_ has one entry per character, so its sum equals line_.size().
 * A double-byte character spans two calls, its first byte waiting in lead_.
 */
#include "machine/dos/line_input.hpp"

#include "machine/keyboard/keyboard.hpp"
#include "machine/sjis.hpp"
#include "machine/textlayer/textlayer.hpp"

namespace pc98 {

namespace {
constexpr uint8_t keyBackspace = 0x08;
constexpr uint8_t keyReturn = 0x0D;
constexpr uint8_t keyEscape = 0x1B;
}  // namespace

bool LineEditor::key(uint8_t b, std::string& echo) {
  if (lead_) {
    const uint8_t lead = lead_;
    lead_ = 0;
    if (b >= 0x40 && b <= 0xFC && b != 0x7F) {
      // Both bytes go in or neither does: with room 3 and AB typed, 2 + 2 > 3 refuses the pair.
      if (line_.size() + 2 > room_) return false;
      line_ += char(lead);
      line_ += char(b);
      sizes_.push_back(2);
      echo += char(lead);
      echo += char(b);
      return false;
    }
    // A lead byte without its trail byte is dropped; b is a key of its own.
  }
  if (b == shiftSpaceByte) b = ' ';  // a space, typed with Shift held
  if (b == keyReturn) return true;
  if (b == keyBackspace) {
    takeBack(echo);
  } else if (b == keyEscape) {
    while (!sizes_.empty()) takeBack(echo);
  } else if (isSjisLeadByte(b)) {
    lead_ = b;
  } else if (b >= 0x20 && b != 0x7F) {
    if (line_.size() + 1 > room_) return false;
    line_ += char(b);
    sizes_.push_back(1);
    echo += char(b);
  }
  return false;
}

void LineEditor::takeBack(std::string& echo) {
  if (sizes_.empty()) return;
  const size_t size = sizes_.back();
  sizes_.pop_back();
  const size_t at = line_.size() - size;
  uint16_t code = uint8_t(line_[at]);
  if (size == 2) code = uint16_t(code << 8 | uint8_t(line_[at + 1]));
  line_.resize(at);
  // Columns, not bytes, are erased: a half-width double-byte character has size 2 but width 1.
  const int width = textCharacterWidth(code);
  for (int i = 0; i < width; ++i) echo += "\b \b";
}

}  // namespace pc98
