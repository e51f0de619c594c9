/*
 * Turns the text of an input script into a flat list of steps. parseScript cuts the text into
 * lines and gives each one to a LineParser, which splits it into words, picks the command by the
 * first word and checks the arguments before it appends steps, so a bad line adds none of its own.
 * Parsing ends at the first bad line, with the message in error; steps from the lines before it
 * stay in the list.
 */
#include "host/headless/script.hpp"

#include <optional>

#include "machine/keyboard/keyboard.hpp"
#include "machine/sjis.hpp"

namespace host {

namespace {

constexpr int64_t clickHoldMs = 50;
constexpr int64_t longestWaitMs = 24LL * 3600 * 1000;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The words of a line up to a '#' that begins one.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // A '#' counts only where a word would begin: in `a#1.png` it is part of the word, in `a # b`
    // it ends the list.
    if (i == line.size() || line[i] == '#') break;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    // The words are views into the caller's line, so they must not outlive its text.
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

std::optional<int64_t> number(std::string_view word, int64_t largest) {
  // Twelve digits at most keep v below 10^12, so the loop cannot overflow; `99999999999` has
  // eleven, is read in full and then fails the check against largest. A sign or a point is no
  // digit, so `-1` and `1.5` are refused.
  if (word.empty() || word.size() > 12) return std::nullopt;
  int64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > largest) return std::nullopt;
  return v;
}

std::optional<pc98::MouseButton> button(std::string_view word) {
  if (word == "left") return pc98::MouseLeft;
  if (word == "right") return pc98::MouseRight;
  return std::nullopt;
}

// A byte in hexadecimal: one or two digits.
std::optional<int> hexByte(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int v = 0;
  for (char c : digits) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    // `7f` gives 7, then 7 * 16 + 15 = 127.
    v = v * 16 + d;
  }
  return v;
}

std::optional<std::string> keyBytes(std::string_view word) {
  // Names are tried first, and one name may stand for more than one byte. Otherwise 0x with one or
  // two digits is a single byte: `0x41` is 65, while `0x100` is five characters long and is
  // refused.
  if (auto named = pc98::namedKeyBytes(word)) return std::string(*named);
  if (word.size() < 3 || word.size() > 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) {
    return std::nullopt;
  }
  const auto v = hexByte(word.substr(2));
  if (!v) return std::nullopt;
  return std::string(1, char(*v));
}

class LineParser {
 public:
  LineParser(int line, std::vector<ScriptStep>& steps, std::string& error)
      : line_(line), steps_(steps), error_(error) {}

  bool parse(std::string_view text) {
    const std::vector<std::string_view> w = words(text);
    if (w.empty()) return true;
    const std::string_view command = w[0];
    const size_t args = w.size() - 1;
    if (command == "move") {
      if (args != 2) return fail("move takes X Y");
      return position(w[1], w[2]);
    }
    if (command == "down" || command == "up") {
      if (args != 1 || !button(w[1])) return fail(std::string(command) + " takes left or right");
      add(command == "down" ? ScriptStep::Press : ScriptStep::Release).button = *button(w[1]);
      return true;
    }
    if (command == "click") {
      if (args != 2 && args != 3) return fail("click takes X Y [left|right]");
      // Without a third argument the button is the left one, so b is empty only when w[3] exists
      // and the message can quote it. The button is checked before position(), because that call
      // already appends the Move.
      const auto b = args == 3 ? button(w[3]) : std::optional(pc98::MouseLeft);
      if (!b) return fail("click takes left or right, not '" + std::string(w[3]) + "'");
      if (!position(w[1], w[2])) return false;
      add(ScriptStep::Press).button = *b;
      add(ScriptStep::Wait).milliseconds = clickHoldMs;
      add(ScriptStep::Release).button = *b;
      add(ScriptStep::Wait).milliseconds = clickHoldMs;
      return true;
    }
    if (command == "wait") {
      const auto ms = args == 1 ? number(w[1], longestWaitMs) : std::nullopt;
      if (!ms) return fail("wait takes milliseconds (0 to 86400000)");
      add(ScriptStep::Wait).milliseconds = *ms;
      return true;
    }
    if (command == "key") {
      if (args == 0) return fail("key takes key names");
      std::string bytes;
      for (size_t i = 1; i < w.size(); ++i) {
        auto b = keyBytes(w[i]);
        if (!b) return fail("unknown key '" + std::string(w[i]) + "'");
        bytes += *b;
      }
      add(ScriptStep::Keys).bytes = bytes;
      return true;
    }
    if (command == "type") {
      // The text is the rest of the line after the word and one blank.
      const size_t at = text.find("type") + 4;
      // The first word is known to be `type` and only blanks can come before it, so the find hits
      // the command itself. Cutting from text and not from w keeps a '#' and any further blanks as
      // typed.
      const std::string_view rest = at < text.size() ? text.substr(at + 1) : std::string_view();
      if (rest.empty()) return fail("type takes a text");
      auto bytes = pc98::utf8ToSjis(rest);
      if (!bytes) return fail("type: the text has a character Shift-JIS lacks");
      add(ScriptStep::Keys).bytes = *bytes;
      return true;
    }
    if (command == "midi-in") {
      if (args == 0) return fail("midi-in takes MIDI bytes in hexadecimal (90 3C 64)");
      std::string bytes;
      for (size_t i = 1; i < w.size(); ++i) {
        const auto b = hexByte(w[i]);
        if (!b)
          return fail("midi-in: '" + std::string(w[i]) + "' is no byte in hexadecimal (00 to FF)");
        bytes += char(*b);
      }
      add(ScriptStep::MidiIn).bytes = bytes;
      return true;
    }
    if (command == "screenshot") {
      if (args != 1 && !(args == 2 && w[2] == "nopointer")) {
        return fail("screenshot takes FILE [nopointer]");
      }
      ScriptStep& s = add(ScriptStep::Screenshot);
      s.file = std::string(w[1]);
      s.pointer = args == 1;
      return true;
    }
    if (command == "text") {
      if (args != 1) return fail("text takes FILE");
      add(ScriptStep::Text).file = std::string(w[1]);
      return true;
    }
    return fail("unknown command '" + std::string(command) + "'");
  }

 private:
  // The reference points into the vector and holds only until the next add, which may move the
  // steps.
  ScriptStep& add(ScriptStep::Kind kind) {
    ScriptStep step;
    step.kind = kind;
    step.line = line_;
    steps_.push_back(std::move(step));
    return steps_.back();
  }
  bool fail(const std::string& message) {
    error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }
  bool position(std::string_view xs, std::string_view ys) {
    const auto x = number(xs, 639);
    const auto y = number(ys, 399);
    if (!x || !y) {
      return fail("bad position " + std::string(xs) + " " + std::string(ys) +
                  " (x 0 to 639, y 0 to 399)");
    }
    ScriptStep& s = add(ScriptStep::Move);
    s.x = int(*x);
    s.y = int(*y);
    return true;
  }

  int line_;
  std::vector<ScriptStep>& steps_;
  std::string& error_;
};

}  // namespace

bool parseScript(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  int lineNumber = 0;
  size_t start = 0;
  // The <= lets an empty text, or the empty rest after a final newline, pass as one more blank
  // line; the break below then ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // With CRLF line ends the '\r' would otherwise stay in the last word, since isBlank does not
    // count it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    if (!LineParser(lineNumber, steps, error).parse(line)) return false;
    if (end == text.size()) break;
    start = end + 1;
  }
  return true;
}

}  // namespace host
