/*
 * Finds the literals of a C++ source with a small lexer and rewrites the ordinary ones that hold
 * non-ASCII text as octal escapes of Shift-JIS bytes. convertSource takes the list from
 * findLiterals, passes the text of each literal to be rewritten through escapeLiteral, and copies
 * everything between them unchanged. Scanner works on one position and one line count; each of its
 * skipping methods must leave the position just past what it consumed and count the line breaks
 * inside it. Line breaks survive the conversion, so line numbers in the output match the source.
 */
#include "tools/programtexts/literals.hpp"

#include "machine/sjis.hpp"

namespace programtexts {

namespace {

// Bytes from 0x80 up count as word characters, so a UTF-8 identifier is read as one word.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (static_cast<unsigned char>(c) >= 0x80);
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr std::string_view literalPrefixes[] = {"u8", "u", "U", "L"};
constexpr std::string_view rawPrefixes[] = {"R", "u8R", "uR", "UR", "LR"};

template <size_t N>
bool oneOf(std::string_view word, const std::string_view (&list)[N]) {
  for (std::string_view p : list) {
    if (word == p) return true;
  }
  return false;
}

// Good for one run: run moves the list out, and the position is not reset.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  std::vector<Literal> run() {
    bool lineStart = true;  // only blanks so far on this line
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
        lineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
        continue;
      }
      if (c == '/' && at(1) == '/') {
        skipLineComment();
        continue;
      }
      if (c == '/' && at(1) == '*') {
        skipBlockComment();
        continue;
      }
      // Comments leave lineStart alone, so a # after a block comment still opens a directive.
      if (c == '#' && lineStart) {
        directive();
        lineStart = false;
        continue;
      }
      lineStart = false;
      // Numbers go before words and quotes, so that the ' in 1'000 is consumed here and does not
      // open a character literal.
      if (isDigit(c) || (c == '.' && isDigit(at(1)))) {
        skipNumber();
      } else if (isWordChar(c)) {
        word();
      } else if (c == '"') {
        quoted(LiteralString, '"');
      } else if (c == '\'') {
        quoted(LiteralCharacter, '\'');
      } else {
        ++i_;
      }
    }
    return std::move(found_);
  }

 private:
  char at(size_t ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0'; }

  // Stops at the line break without consuming it; run then counts the line and sets lineStart.
  void skipLineComment() {
    while (i_ < s_.size() && s_[i_] != '\n') {
      if (s_[i_] == '\\' && at(1) == '\n') {  // continued on the next line
        ++line_;
        ++i_;
      }
      ++i_;
    }
  }

  void skipBlockComment() {
    i_ += 2;
    while (i_ < s_.size() && !(s_[i_] == '*' && at(1) == '/')) {
      if (s_[i_] == '\n') ++line_;
      ++i_;
    }
    i_ = std::min(i_ + 2, s_.size());
  }

  // #include <...> and "..." name files, not texts; other directives hold
  // ordinary tokens.
  void directive() {
    ++i_;
    while (at(0) == ' ' || at(0) == '\t') ++i_;
    const size_t start = i_;
    while (i_ < s_.size() && isWordChar(s_[i_])) ++i_;
    const std::string_view name = s_.substr(start, i_ - start);
    // The rest of these lines is skipped because it may hold a lone quote, as in #error don't,
    // that would open a literal. After any other name the scan goes on in run, which finds the
    // text of a #define.
    if (name == "include" || name == "include_next" || name == "error" || name == "warning" ||
        name == "pragma") {
      skipLineComment();
    }
  }

  // A pp-number: digits, letters, dots, exponent signs and the digit
  // separator ' between two of its characters.
  void skipNumber() {
    ++i_;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      // A sign belongs to the number only after an exponent letter: 1e+5 is one number, 1+5 is
      // two.
      if ((c == '+' || c == '-') &&
          (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E' || s_[i_ - 1] == 'p' || s_[i_ - 1] == 'P')) {
        ++i_;
      } else if (c == '\'' && isWordChar(at(1))) {
        i_ += 2;
      } else if (isWordChar(c) || c == '.') {
        ++i_;
      } else {
        break;
      }
    }
  }

  // The whole word is compared, not its last letter: fooL is no prefix, so the quote after it is
  // left for run, which records an ordinary literal.
  void word() {
    const size_t start = i_;
    while (i_ < s_.size() && isWordChar(s_[i_])) ++i_;
    const std::string_view w = s_.substr(start, i_ - start);
    const char next = at(0);
    if (next == '"' && oneOf(w, rawPrefixes)) {
      raw();
    } else if ((next == '"' || next == '\'') && oneOf(w, literalPrefixes)) {
      quoted(LiteralOther, next);
    }
  }

  void quoted(LiteralKind kind, char quote) {
    Literal l{kind, i_, 0, line_};
    ++i_;
    // An unclosed literal ends before the line break, so a stray quote spoils no more than its
    // line. A backslash takes the next character with it, which keeps \" from closing the literal.
    while (i_ < s_.size() && s_[i_] != quote && s_[i_] != '\n') {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
        if (s_[i_ + 1] == '\n') ++line_;
        ++i_;
      }
      ++i_;
    }
    if (i_ < s_.size() && s_[i_] == quote) ++i_;
    l.end = i_;
    found_.push_back(l);
  }

  // R"delimiter( ... )delimiter"
  void raw() {
    Literal l{LiteralOther, i_, 0, line_};
    const size_t open = s_.find('(', i_);
    if (open == std::string_view::npos) {
      i_ = s_.size();
      return;
    }
    // For R"x(a")x" the closing text is )x" and the inner quote ends nothing. Backslashes have no
    // meaning here, so a plain search is enough.
    const std::string close = ")" + std::string(s_.substr(i_ + 1, open - i_ - 1)) + "\"";
    const size_t stop = s_.find(close, open);
    const size_t end = stop == std::string_view::npos ? s_.size() : stop + close.size();
    for (size_t k = i_; k < end; ++k) {
      if (s_[k] == '\n') ++line_;
    }
    i_ = end;
    l.end = end;
    found_.push_back(l);
  }

  std::string_view s_;
  size_t i_ = 0;
  int line_ = 1;
  std::vector<Literal> found_;
};

// Always three digits: 0x89 is 2 * 64 + 1 * 8 + 1, written \211.
void appendOctal(std::string& out, unsigned char b) {
  out += '\\';
  out += char('0' + (b >> 6));
  out += char('0' + ((b >> 3) & 7));
  out += char('0' + (b & 7));
}

}  // namespace

std::vector<Literal> findLiterals(std::string_view source) { return Scanner(source).run(); }

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string escapeLiteral(std::string_view literal, LiteralKind kind, std::string& error) {
  error.clear();
  std::string out;
  size_t bytes = 0;  // bytes the literal stands for between its quotes (characters only)
  for (size_t i = 0; i < literal.size();) {
    if (static_cast<unsigned char>(literal[i]) < 0x80) {
      // An escape is copied as a pair and counted once, so '\n' comes to 3 with its quotes.
      if (literal[i] == '\\' && i + 1 < literal.size()) {
        out += literal.substr(i, 2);
        i += 2;
      } else {
        out += literal[i++];
      }
      ++bytes;
      continue;
    }
    size_t j = i;
    while (j < literal.size() && static_cast<unsigned char>(literal[j]) >= 0x80) ++j;
    const std::string_view run = literal.substr(i, j - i);
    const auto sjis = pc98::utf8ToSjis(run);
    if (!sjis) {
      error = "no Shift-JIS form for \"" + std::string(run) + "\"";
      return {};
    }
    // Every byte is escaped, even one in the ASCII range: the second byte of a double-byte
    // character can be 0x5C, which would read as a backslash if written plainly.
    for (char b : *sjis) appendOctal(out, static_cast<unsigned char>(b));
    bytes += sjis->size();
    i = j;
  }
  // Two quotes and one character: a character literal of a double-byte
  // character would be a multi-character int, not a char.
  if (kind == LiteralCharacter && bytes != 3) {
    error = "a character literal holds more than one Shift-JIS byte: " + std::string(literal);
    return {};
  }
  return out;
}

bool convertSource(std::string_view source, std::string& out, std::string& error) {
  out.clear();
  // Offset in source up to which out is complete. Literals that are passed over do not move it, so
  // they are copied with the next gap or the tail. After a failure out may hold only the
  // beginning.
  size_t copied = 0;
  for (const Literal& l : findLiterals(source)) {
    const std::string_view text = source.substr(l.begin, l.end - l.begin);
    if (isAscii(text)) continue;
    if (l.kind == LiteralOther) {
      // Raw literals and u8/u/U/L literals are not the program's
      // Shift-JIS texts; an unprefixed raw literal would be, and is refused.
      const std::string_view before = source.substr(0, l.begin);
      // l.begin is the quote, so before ends with the prefix. The longer prefixes are excluded one
      // by one because they end in R too.
      if (before.ends_with("R") && !before.ends_with("u8R") && !before.ends_with("uR") &&
          !before.ends_with("UR") && !before.ends_with("LR")) {
        error = std::to_string(l.line) + ": a raw string literal with non-ASCII text";
        return false;
      }
      continue;
    }
    std::string why;
    const std::string escaped = escapeLiteral(text, l.kind, why);
    if (!why.empty()) {
      error = std::to_string(l.line) + ": " + why;
      return false;
    }
    out.append(source.substr(copied, l.begin - copied));
    out += escaped;
    copied = l.end;
  }
  out.append(source.substr(copied));
  return true;
}

}  // namespace programtexts
