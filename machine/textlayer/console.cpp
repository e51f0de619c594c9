/*
 * Feeds a byte stream through a small state machine and applies the result to a text layer. Plain
 * bytes become characters or cursor moves, while ESC sequences collect parameters until a final
 * byte runs them. The state, lead byte and parameters live in the object, so a character or
 * sequence may be split across calls to write(). Cursor and attribute are kept in the text layer;
 * only the saved cursor position is held here.
 */
#include "machine/textlayer/console.hpp"

#include <algorithm>

#include "machine/sjis.hpp"

namespace pc98 {

namespace {
constexpr uint8_t byteEscape = 0x1B;

bool isTrailByte(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
}  // namespace

void Console::write(const uint8_t* bytes, size_t count, std::string* echo) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    switch (state_) {
      case StateTrail:
        // Set before the byte is handled, because text() may choose a new state: a lead byte
        // followed by ESC must end in StateEscape.
        state_ = StateText;
        if (isTrailByte(b)) {
          character(uint16_t(lead_ << 8 | b), echo);
          break;
        }
        character(lead_, echo);  // a lone lead byte; the byte after it is read afresh
        text(b, echo);
        break;
      case StateEscape:
        // The default for a byte that starts nothing known: it is swallowed together with the ESC.
        state_ = StateText;
        if (b == '[') {
          state_ = StateSequence;
          parameterCount_ = 0;
          privateMarker_ = false;
        } else if (b == '*') {
          text_.eraseDisplay(0, 0, TextLayer::rows - 1, TextLayer::columns - 1);
          text_.moveTo(0, 0);
        }
        break;
      case StateSequence:
        sequenceByte(b);
        break;
      case StateText:
        text(b, echo);
        break;
    }
  }
}

void Console::text(uint8_t b, std::string* echo) {
  if (b == byteEscape) {
    state_ = StateEscape;
  } else if (isSjisLeadByte(b)) {
    lead_ = b;
    state_ = StateTrail;
  } else if (b >= 0x20 && b != 0x7F) {
    character(b, echo);
  } else if (b == '\n') {
    text_.wrapPending = false;
    text_.column = 0;
    text_.lineFeed();
    if (echo) *echo += '\n';
  } else if (b == '\r') {
    text_.moveTo(text_.row, 0);
  } else if (b == '\b') {
    text_.moveTo(text_.row, text_.column - 1);
  } else if (b == '\t') {
    text_.moveTo(text_.row, (text_.column / 8 + 1) * 8);
  }
}

void Console::character(uint16_t code, std::string* echo) {
  text_.put(code, textCharacterWidth(code));
  if (!echo) return;
  const char32_t c = textCharacter(code);
  // A code without a Unicode character still adds one replacement character to the echo.
  appendUtf8(*echo, c ? c : U'\uFFFD');
}

void Console::sequenceByte(uint8_t b) {
  if (b >= '0' && b <= '9') {
    if (parameterCount_ == 0) parameters_[parameterCount_++] = 0;
    int& p = parameters_[parameterCount_ - 1];
    // Limiting at each digit keeps a long run of digits from overflowing: 9999 followed by 9 gives
    // 99999, cut back to 9999.
    p = std::min(p * 10 + (b - '0'), maxParameterValue);
  } else if (b == ';') {
    // ESC[;5H thus holds the parameters 0 and 5, and the 5 stays the column.
    if (parameterCount_ == 0) parameters_[parameterCount_++] = 0;  // an empty first parameter
    if (parameterCount_ < maxParameters) parameters_[parameterCount_++] = 0;
  } else if (b == '>' || b == '?' || b == '=') {
    // The three markers share one flag, so ESC[?5h acts as ESC[>5h.
    privateMarker_ = true;
  } else if (b >= 0x40 && b <= 0x7E) {
    state_ = StateText;
    runSequence(b);
  } else if (b < 0x20 || b >= 0x80) {
    // Not part of a sequence: the sequence is dropped and the byte is read
    // as text.
    state_ = StateText;
    // An ESC here opens a new sequence, which is why the state is reset before the call and not
    // after it.
    text(b, nullptr);
  }
  // Intermediate bytes (0x20-0x2F) are skipped.
}

int Console::parameter(int index, int missing) const {
  // The default serves only parameters that were never started; one left empty before a ';' reads
  // as 0.
  if (index >= parameterCount_) return missing;
  return parameters_[index];
}

void Console::runSequence(uint8_t final) {
  TextLayer& t = text_;
  if (privateMarker_) {
    // Marked sequences end here, so ESC[>2J does not fall through and clear the screen.
    if (final != 'h' && final != 'l') return;
    const bool hide = final == 'h';
    switch (parameter(0, 0)) {
      case 1:
        t.showFunctionKeys(!hide);
        break;
      case 5:
        t.cursorShown = !hide;
        break;
    }
    return;
  }
  // An explicit 0 counts as 1, so ESC[0A still moves up one row.
  const int n = std::max(parameter(0, 1), 1);
  switch (final) {
    case 'H':
    case 'f':
      // Sequences count from 1 and the layer from 0: ESC[5;10H goes to row 4, column 9.
      t.moveTo(std::max(parameter(0, 1), 1) - 1, std::max(parameter(1, 1), 1) - 1);
      break;
    case 'A':
      t.moveTo(t.row - n, t.column);
      break;
    case 'B':
      t.moveTo(t.row + n, t.column);
      break;
    case 'C':
      t.moveTo(t.row, t.column + n);
      break;
    case 'D':
      t.moveTo(t.row, t.column - n);
      break;
    case 'J':
      switch (parameter(0, 0)) {
        case 0:
          t.eraseDisplay(t.row, t.column, TextLayer::rows - 1, TextLayer::columns - 1);
          break;
        case 1:
          t.eraseDisplay(0, 0, t.row, t.column);
          break;
        case 2:
          t.eraseDisplay(0, 0, TextLayer::rows - 1, TextLayer::columns - 1);
          t.moveTo(0, 0);
          break;
      }
      break;
    case 'K':
      switch (parameter(0, 0)) {
        case 0:
          t.erase(t.row, t.column, TextLayer::columns - 1);
          break;
        case 1:
          t.erase(t.row, 0, t.column);
          break;
        case 2:
          t.erase(t.row, 0, TextLayer::columns - 1);
          break;
      }
      break;
    case 'm':
      setAttributes();
      break;
    case 's':
      savedRow_ = t.row;
      savedColumn_ = t.column;
      break;
    case 'u':
      // Without an earlier ESC[s this is the top left corner, the initial saved position.
      t.moveTo(savedRow_, savedColumn_);
      break;
  }
}

void Console::setAttributes() {
  uint8_t& a = text_.attribute;
  const int count = std::max(parameterCount_, 1);  // ESC[m is ESC[0m
  // Parameters act in order on the same attribute: ESC[31;7m ends reversed, but in ESC[7;31m the
  // colour removes the reverse again.
  for (int i = 0; i < count; ++i) {
    const int p = parameter(i, 0);
    if (p == 0) {
      a = textWhite;
    } else if (p == 4) {
      a |= textUnderline;
    } else if (p == 7) {
      a |= textReverse;
    } else if (p == 8) {
      a |= textSecret;
    } else if (p >= 16 && p <= 23) {
      // Underline and secret survive a colour change; 17 stores colour bits 1, the same as 31.
      a = uint8_t((a & ~(textColourMask | textReverse)) | (p - 16));
    } else if (p >= 30 && p <= 37) {
      a = uint8_t((a & ~(textColourMask | textReverse)) | (p - 30));
    } else if (p >= 40 && p <= 47) {
      // ESC[41m stores colour bits 1 with reverse set; a later 30-37 or 16-23 clears that reverse.
      a = uint8_t((a & ~textColourMask) | textReverse | (p - 40));
    }
  }
}

}  // namespace pc98
