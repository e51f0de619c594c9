// File names as MS-DOS has them: a base of 1 to 8 bytes and an extension
// of up to 3 after a '.', in Shift-JIS, a double-byte character never cut
// in two. These rules hold whatever keeps the files; the host folder's
// names are shown through them (hostDosNames).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pc98 {

// The name as DOS reads it: a base longer than 8 bytes or an extension
// longer than 3 is cut (before a double-byte character that would not
// fit), a '.' ending the name is dropped. nullopt for a name DOS refuses:
// empty or "." or "..", a second '.', a lead byte without its trail byte,
// or a byte DOS does not allow in a name (below 0x20, a space, or one of
// "*+,/:;<=>?[\]| and the wildcards).
std::optional<std::string> dosParseName(const std::string& name);

// True when DOS holds the name as it stands: dosParseName leaves it as it is.
bool dosNameHeldAsItIs(const std::string& name);

// Case-blind comparison of DOS names (ASCII letters only; the trail byte of
// a double-byte character is compared as it is).
bool dosNamesEqual(const std::string& a, const std::string& b);
// The name with its ASCII letters in upper case: equal for names alike.
std::string dosNameKey(const std::string& name);

// The DOS names of the entries of a host folder, one for each host name
// given (the same order), "" for an entry DOS cannot reach at all.
//
// A host name in UTF-8 whose Shift-JIS form is a name DOS holds as it
// stands is shown in that form; so is a name already in Shift-JIS bytes.
// Every other name gets an alias of the form STEM~N.EXT: STEM is the first
// bytes (up to 6, fewer for a longer N) of what the name has of DOS's
// characters, upper case, EXT likewise from the last extension; N counts
// up from 1 past every name taken, in the byte order of the host names, so
// that the alias stays the same while the folder keeps its names. A name
// whose Shift-JIS form maps back to another host name (a look-alike
// character) keeps that form unless a name that does map back takes it.
std::vector<std::string> hostDosNames(const std::vector<std::string>& hostNames);

}  // namespace pc98
