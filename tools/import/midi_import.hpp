// A Standard MIDI File (format 0 or 1) turned into a song of the editor:
// every note of the file, quantised onto the score's grid of 48 ticks a
// quarter note, written as steps whose lengths Play counts exactly as the
// file times them.
//
// - Notes: those of every track and channel (a score editor writes each
//   staff or part on a track or channel of its own), or of the track or
//   the channel asked for; the higher ones go to the upper staff and the
//   lower ones to the lower, and notes sounding together on different
//   tracks or channels share a step. The channel of the first note taken
//   and the program in force there become the song's. The same key struck
//   at once twice is one note; a key struck again while it sounds ends
//   the note before.
// - Tempo: the first tempo event, as the editor counts tempo (Play's
//   quarter note lasts 57,600,000 / tempo microseconds), kept in 16..208;
//   120 when there is none. Later tempo changes are reported and left.
// - Key: the first key signature event (and a key signature symbol at
//   each later change); without one, the key whose signature leaves the
//   fewest accidentals to write. Pitches are spelled in the key: the
//   key's own note where it has the pitch, else a natural, else a sharp in
//   sharp keys and key 0 or a flat in flat keys.
// - Staff: positions 0..28 (C6..C2), treble down to middle C; a pitch
//   above or below takes the octave shift, one still further away is
//   moved by octaves.
// - Bar lines: at the markers "bar N" the export writes (and at the song's
//   end where the time signature in force makes a measure end there),
//   else at every measure of the file's time signatures (4/4 without
//   one). A note that runs past a bar line is split there and tied.
// - Onsets go to the nearest point of the straight grid (6 ticks) or of
//   the triplet grid (8 ticks); a note's length becomes the written value
//   nearest to it (Play sounds each value two ticks short, which the
//   rounding takes back), notes longer than a whole note are tied.
//   Silences and the time between onsets are filled with rests.
//
// What does not fit is reported line by line with its bar and beat, and
// the nearest writable form is kept: more than eight notes sounding at
// once (the latest left out), pitches outside the staff, durations or
// onsets moved far by the grid, and a song longer than 1,920 steps (cut).
#pragma once

#include <string>

#include "tools/import/score_writer.hpp"
#include "tools/import/smf_reader.hpp"

namespace songtools {

struct ImportOptions {
  int track = 0;    // from 1; 0 = every track
  int channel = 0;  // 1..16; 0 = every channel
};

// false with a message when the file holds nothing to import (no notes,
// the track asked for missing or empty, no note on the channel asked for,
// format 2).
bool importSmf(const Smf& smf, const ImportOptions& options, ImportedSong& out, std::string& error);

}  // namespace songtools
