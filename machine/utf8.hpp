// UTF-8 and UTF-16, as the machine, the hosts and the tools write and read
// Unicode text (the text layer's rows, the code page conversions, typed
// text, the glyph sources, the VGM tags).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc98 {

void appendUtf8(std::string& out, char32_t c);
std::string utf8Of(char32_t c);

// The bytes of the sequence `lead` begins (1 for a byte that begins none).
size_t utf8Length(unsigned char lead);

// The character at s[i], i moved past it; -1 (i unchanged) for a broken
// sequence or one cut off by the end of the text.
int64_t nextUtf8(std::string_view s, size_t& i);

// UTF-8 text as a terminal may be given it: control characters (C0, DEL,
// C1) and bytes that begin no character written as \xNN, everything else
// as it stands.
std::string utf8Printable(std::string_view s);

// The one character `s` holds, or 0 when it holds not exactly one.
char32_t onlyUtf8Character(std::string_view s);

// UTF-8 text as UTF-16LE, ended by a zero character: characters beyond the
// basic plane as surrogate pairs, a byte that begins no character for
// itself.
void appendUtf16le(std::vector<uint8_t>& out, std::string_view utf8);

}  // namespace pc98
