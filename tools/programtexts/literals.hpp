// The program's texts in a C++ source: its ordinary string and character
// literals, found as the compiler's lexer finds them, and their non-ASCII
// characters written as the octal escapes of their Shift-JIS bytes. A
// source so written gives the same bytes under every compiler, whatever
// execution character set it knows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace programtexts {

enum LiteralKind {
  LiteralString,     // "..."
  LiteralCharacter,  // '...'
  LiteralOther,  // a prefixed (u8, u, U, L) or raw literal: its bytes are not the program's texts
};

struct Literal {
  LiteralKind kind = LiteralString;
  size_t begin = 0;  // offset of the opening quote (after any prefix)
  size_t end = 0;    // offset just past the closing quote
  int line = 1;      // line of the opening quote
};

// The literals of a source in order; comments, digit separators (1'000)
// and the text of #include lines hold none.
std::vector<Literal> findLiterals(std::string_view source);

bool isAscii(std::string_view text);

// A literal's text with every run of non-ASCII characters written as
// three-digit octal escapes of its Shift-JIS bytes (three digits, so that
// a digit after it stays a character of its own). Empty error on success;
// otherwise it names what cannot be written.
std::string escapeLiteral(std::string_view literal, LiteralKind kind, std::string& error);

// The whole source with its ordinary literals escaped. On failure, error
// holds "LINE: reason".
bool convertSource(std::string_view source, std::string& out, std::string& error);

}  // namespace programtexts
