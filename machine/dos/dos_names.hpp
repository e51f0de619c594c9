// File names as MS-DOS has them: a base of 1 to 8 bytes and an extension
// of up to 3 after a '.', in Shift-JIS, a double-byte character never cut
// in two. These rules hold whatever keeps the files: the host folder's
// names are shown through them (hostDosNames), and a disk image's
// directory stores them in their 11-byte form (fatShortName).
//
// The characters no name may hold are one list (dosRefusedByte): control
// characters, the space and "*+,/:;<=>?[\]|. DEL (0x7F) is the one byte on
// which the two forms differ: DOS refuses it in a name a program gives
// (dosParseName), while a FAT directory entry may hold it, so a name
// stored so on a disk is still reached by the 11-byte form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc98 {

// Bytes no DOS name holds, in either form: below 0x20, the space, and
// "*+,/:;<=>?[\]| (the '.' parts a name and is told apart by the callers).
bool dosRefusedByte(unsigned char c);

// The name as DOS reads it: a base longer than 8 bytes or an extension
// longer than 3 is cut (before a double-byte character that would not
// fit), a '.' ending the name is dropped. nullopt for a name DOS refuses:
// empty or "." or "..", a second '.', a lead byte without its trail byte,
// or a byte DOS does not allow in a name (dosRefusedByte, and DEL).
std::optional<std::string> dosParseName(const std::string& name);

// True when DOS holds the name as it stands: dosParseName leaves it as it is.
bool dosNameHeldAsItIs(const std::string& name);

// Case-blind comparison of DOS names (ASCII letters only; the trail byte of
// a double-byte character is compared as it is).
bool dosNamesEqual(const std::string& a, const std::string& b);
// The name with its ASCII letters in upper case: equal for names alike.
std::string dosNameKey(const std::string& name);

// Wildcard match of an MS-DOS pattern against a name, as the directory
// search makes it: '*' and '?' within the name and the extension (split at
// the last '.'), every byte that is an ASCII letter alike in either case.
bool dosNameMatches(const std::string& pattern, const std::string& name);

// A DOS name in its 11-byte directory form: the part before the first '.'
// cut to 8 bytes, the rest to 3, never inside a double-byte character,
// ASCII letters in upper case, spaces after, a first byte 0xE5 stored as
// 0x05. false for a name no directory holds (empty, a second '.', or a
// refused byte).
bool fatShortName(const std::string& sjisName, std::string& shortName);
// An 11-byte directory form with its ASCII letters in upper case (a first
// byte 0x05 taken as the 0xE5 it stands for), double-byte characters left
// as they are: equal for the names a directory holds as one.
std::string shortNameKey(const uint8_t* raw11);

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

// A name read from a disk or a folder as a terminal may be given it: UTF-8,
// with every byte that is no plain character written as \xNN (control
// characters, DEL, the C1 controls, '\', bytes CP932 has no character for,
// and the bytes of a character that would not come back as the same bytes).
// dosNameFromShown gives the very bytes back.
std::string dosNameShown(std::string_view sjis);
// A name as a user types it (UTF-8, \xNN for a byte as it stands) in
// Shift-JIS bytes; nullopt when a character has no Shift-JIS form.
std::optional<std::string> dosNameFromShown(std::string_view shown);

}  // namespace pc98
