// The file selector: a list of the names in the current directory that
// match a pattern, shown on the text layer as rows of " %12s " entries,
// picked with the mouse or the cursor keys.
#pragma once

#include <cstdint>

#include "machine/interface.hpp"

// A file name with its extension and the NUL.
constexpr int fileNameBytes = 13;

// One entry of the list: a copy of the find-data block that the directory
// search wrote, padded to 44 bytes. Only the name is used; an entry whose
// name is empty is a blank entry.
struct FileListEntry {
  uint8_t findData[pc98::findDataNameOffset];  // attributes, time, date, size: not used
  char name[fileNameBytes];                    // Shift-JIS, NUL-terminated
  uint8_t padding;
};
static_assert(sizeof(FileListEntry) == 44);

// Where the list is shown: text row and column of its first place (counted
// from 1), and its rows and columns of entries.
struct FileSelectorView {
  int16_t top = 12;
  int16_t left = 13;
  int16_t rows = 1;
  int16_t columns = 4;
};

// Attributes of the entries: 30 + colour for the others, 30 + highlight
// for the highlighted one (40 or 47, reverse video).
constexpr int16_t selectorNormalColour = 0;
constexpr int16_t selectorHighlight = 10;
constexpr int16_t selectorNormalColourLight = 7;  // displayScheme 1
constexpr int16_t selectorHighlightLight = 17;

// Lets the user choose one name matching pattern (MS-DOS wildcards, case
// alike). Returns true with the name, extension included, copied into
// chosen (fileNameBytes); false when the user cancelled, chose a blank
// entry, or memory for the list ran short (a message says so).
//
// alwaysListed, when given, is a name that the list shows in its first
// place when the directory has no such file: an entry the caller offers
// whether or not it exists.
bool selectFile(const char* pattern, const FileSelectorView& view, char* chosen,
                const char* alwaysListed = nullptr);
