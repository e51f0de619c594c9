// Shift-JIS (code page 932) text at the machine's edges: file names, typed
// text, and what the console shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc98 {

// Whole-string conversions; nullopt when a character has no counterpart.
std::optional<std::string> sjisToUtf8(std::string_view sjis);
std::optional<std::string> utf8ToSjis(std::string_view utf8);

// First byte of a double-byte Shift-JIS character.
constexpr bool isSjisLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The Unicode character of one Shift-JIS character (one byte, or lead and
// trail byte); 0 when CP932 has none.
char32_t sjisCharToUnicode(unsigned char lead, unsigned char trail = 0);

}  // namespace pc98
