// Song files (.SDT): a header line of tempo, channel and voice, then one
// line per step of eight (code, place) pairs in hexadecimal.
//
//   line 1       "%4d%4d%4d"  tempo, channel (0..15), voice (0..127)
//   line 2..N+1  "%5x%3x" x 8 code and place of slots 0..7 of a step
//
// Lines end in CR LF. N is the song length; an empty song is the header
// line alone. The reader takes the numbers as a stream, each field at most
// its width (4 decimal characters, 4 and 2 hexadecimal digits).
#pragma once

#include <cstdint>

#include "score/songmodel.hpp"

// What songFileRead found. Whatever it found, the arrays hold what could
// be read and nothing else changed.
enum SongFileResult : int16_t {
  SongFileMissing = -1,  // could not be opened: arrays cleared, header unchanged
  SongFileWhole = 0,     // read to its end
  // Read up to a fault: a field that is no number (reading stops there), a
  // number longer than its field (split at the field's width, as written
  // files never need), or an end inside the header or inside a step.
  SongFileDamaged = 1,
  SongFileTooLong = 2,  // read to step 1919, and more follows
};

// Reads a song file into the given arrays (cleared first, 1920 x 8) and
// header; returns a SongFileResult. Reading stops at the end of the input,
// at a field that is no number, or after step 1919. Tempo, channel and
// voice are clamped to the ranges the header controls keep; those the file
// does not hold keep their values.
int16_t songFileRead(const char* fileName, uint16_t (*code)[slotsPerStep],
                     uint8_t (*place)[slotsPerStep], SongHeader& header);

// Writes the song of the given arrays and header to fileName. The file is
// written beside the old one under a name of its own (DOS makes it unique
// in the folder), flushed, and then renamed over it, so a failed write
// leaves the old file as it was.
// Returns 0 on success, -1 when anything failed.
int16_t songFileWrite(const char* fileName, const uint16_t (*code)[slotsPerStep],
                      const uint8_t (*place)[slotsPerStep], const SongHeader& header);

// Where the bytes of a song file go, a line at a time (context is the
// caller's): true when all of them were taken.
using SongFileSink = bool (*)(void* context, const char* bytes, int count);
// Hands the song of the given arrays and header to sink line by line,
// exactly as songFileWrite writes it; false as soon as the sink refuses.
bool songFileFormat(const uint16_t (*code)[slotsPerStep], const uint8_t (*place)[slotsPerStep],
                    const SongHeader& header, SongFileSink sink, void* context);

// Song length of a pair of arrays (as songLength for the Score).
int songLengthOf(const uint16_t (*code)[slotsPerStep]);

constexpr int songFileTemporaryBytes = 13;  // the name DOS gives the file beside
