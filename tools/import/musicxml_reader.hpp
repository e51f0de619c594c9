// A MusicXML score (partwise, uncompressed .musicxml or .xml, or the
// compressed .mxl) read into notes on one time line: every part, every
// staff and voice, each note and rest at its moment in ticks of 48 a
// quarter note, with its written spelling turned into the pitch that
// sounds (a transposing part's transposition applied).
//
// The XML is read with libxml2, without fetching anything (no DTD, no
// entities from outside); an .mxl is opened with libzip and its score
// found through META-INF/container.xml, else as its first .musicxml or
// .xml file outside META-INF.
//
// Time: each measure starts where the longest part's measure before it
// ended; inside a measure <backup> and <forward> move the position, a
// chord note takes its chord's start. Durations come from <duration> over
// the part's <divisions>, as exact as a double holds them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace songtools {

struct XmlNote {
  double start = 0;   // ticks from the score's start
  double length = 0;  // ticks, from <duration>
  bool rest = false;
  // The written value: the plain length of <type> in ticks (0 when not
  // given), its dots, and a triplet (3 in the time of 2).
  int typeTicks = 0, dots = 0;
  bool triplet = false;
  bool measureRest = false;  // <rest measure="yes">: the voice is silent all the measure
  int part = 0;              // index in the score's parts
  int staff = 1;             // the part's staff, from 1
  int voice = 1;             // as the file numbers it
  int measure = 0;           // index of the measure, from 0
  // Pitch as it sounds: degree 0..6 (C..B), alteration in semitones,
  // octave (middle C begins octave 4).
  int degree = 0, alter = 0, octave = 4;
  int accidental = 0;  // as written: 0 none, 1 flat, 2 sharp, 3 natural, 4 another
  bool tieStart = false, tieStop = false;
  int stem = 0;  // 0 not given, 1 up, 2 down
  // A rest's place on the staff, as a pitch of the staff's clef.
  bool restPlaced = false;
  int restDegree = 0, restOctave = 4;
  int clef = 0;   // the staff's clef: 0 G (or none), 1 F, 2 C
  int order = 0;  // place in the file
};

struct XmlBarLine {
  double time = 0;     // ticks; a measure's end
  bool heavy = false;  // a double or final bar line (any style of two lines or a heavy one)
  bool given = false;  // written in the file, not only the measure's end
};

struct XmlKey {
  double time = 0;
  int part = 0;
  int fifths = 0;  // as it sounds: the part's transposition applied
};

struct XmlTempo {
  double time = 0;
  double quartersPerMinute = 0;
};

struct XmlPart {
  std::string id;
  int channel = -1;  // 0..15 from <midi-channel>, -1 none
  int program = -1;  // 0..127 from <midi-program>, -1 none
};

struct XmlScore {
  std::vector<XmlPart> parts;
  std::vector<XmlNote> notes;         // in file order
  std::vector<double> measureStarts;  // ticks; one more: the end of the score
  std::vector<XmlBarLine> bars;       // one per measure, the measure's closing line
  std::vector<XmlKey> keys;           // by part, in order of time
  std::vector<XmlTempo> tempos;       // in order of time
  std::vector<std::string> skipped;   // what the score has that is not read ("3 grace notes")
};

// The score in `bytes`: MusicXML text, or an .mxl archive (told by its
// first bytes, "PK"). false with a reason when it cannot be read.
bool readMusicXml(const std::vector<uint8_t>& bytes, XmlScore& score, std::string& error);

}  // namespace songtools
