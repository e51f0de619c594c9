// A MusicXML score (musicxml_reader) turned into a song of the editor:
// every part by default, or the one asked for, merged onto the grand
// staff, written as steps whose lengths Play counts as the score times
// them.
//
// - Pitches keep their written spelling where the staff can write it: the
//   letter and octave give the pitch position (C6..C2), a pitch above or
//   below takes the octave shift, one further still is moved by octaves.
//   The alteration is the key's where it agrees with it, else a written
//   flat, sharp or natural; a double flat or sharp is spelled anew.
// - Values: the note's own value with its dot and triplet where the
//   editor has it, else tied values (notes) or rests in a row that make
//   its length; a tuplet the grid cannot hold is moved onto the nearest
//   point of the straight (6 ticks) or triplet (8 ticks) grid.
// - Ties as the score has them, each written after the step of the note
//   it starts from; chords, voices and parts sounding together share the
//   steps. Stems as the score gives them (whole notes stem up). Rests
//   where the score places them, else in the middle of the staff their
//   voice's notes lie on; whole-measure rests and the rests of one moment
//   that other parts already hold are left out, and any silence left is
//   filled.
// - A chord of flagged notes sharing a stem draws the flag once (the
//   other notes take the stem-only form), and the upper note of a second
//   (stem up) or the lower one (stem down) is set aside, as the editor's
//   user does it.
// - Bar lines at the ends of measures (the second kind where the score has
//   a double or final bar line), the last only where the score writes one;
//   key signatures where the key changes; the tempo of the first
//   metronome mark or sound element (Play's quarter note lasts 57,600,000
//   / tempo µs), later changes reported; the first part's MIDI channel and
//   program.
//
// What does not fit is reported line by line with its bar and beat, as
// the SMF import reports it.
#pragma once

#include <string>

#include "tools/import/musicxml_reader.hpp"
#include "tools/import/score_writer.hpp"

namespace songtools {

struct MusicXmlImportOptions {
  int part = 0;  // from 1; 0 = every part
};

// false with a message when the score holds nothing to import (no notes,
// the part asked for missing or empty).
bool importMusicXml(const XmlScore& score, const MusicXmlImportOptions& options, ImportedSong& out,
                    std::string& error);

}  // namespace songtools
