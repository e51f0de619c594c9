// tavri-export musicxml read by two real programs: a score editor
// (mscore3, headless) turns the file into a MIDI file that must hold the
// notes of our own MIDI export, pitch for pitch, onset for onset, with the
// same lengths up to Play's shortened gates; LilyPond's musicxml2ly and
// lilypond engrave it to PNG without an error. Both for the demo songs and
// for a song that holds every symbol kind. A test is skipped where the
// program is not installed (scripts/install-deps.sh installs both).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <tuple>

#include "app/session.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/musicxml_writer.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/import/midi_import.hpp"
#include "tools/import/smf_reader.hpp"

namespace {

using exporttest::Slot;
using exporttest::Step;

constexpr uint16_t note(int kind, int accidental = 0, int shift = 0, int triplet = 0) {
  return makeSymbolCode(kind, accidental, shift, triplet);
}
constexpr uint16_t rest(int kind) { return makeSymbolCode(Rest + kind - 1, 0, 0, 0); }
constexpr uint8_t down(int position) { return uint8_t(position | 0x80); }

// Every symbol kind: the ten values and the ten rests, triplets, the tie
// (also across a bar line), both bar lines, key signatures, the three
// accidentals and both octave shifts, a chord, overlapping notes on one
// staff, both staves.
std::vector<Step> everyKindSteps() {
  std::vector<Step> s;
  s.push_back({{KeySignature, 3}});  // F# C#
  // 4/4: a C sharpened by the key over a long bass note, a written flat, a
  // written natural, an octave shift up; a bass rest beside the bass note.
  s.push_back({{note(Quarter), 7}, {note(Half), down(21)}});
  s.push_back({{note(Quarter, 1), 8}});
  s.push_back({{note(Quarter, 3), 11}, {rest(Quarter), 19}});
  s.push_back({{note(Quarter, 0, 1), 10}, {note(Quarter), 20}});
  s.push_back({{BarLine1, BarLine1}});
  // 4/4: a whole note under quarters on the same staff, an octave shift
  // down, a rest; a bass staff that is silent; a double bar.
  s.push_back({{note(Whole), 12}, {note(Quarter), down(5)}});
  s.push_back({{note(Quarter), down(6)}});
  s.push_back({{note(Quarter, 0, 2), down(7)}});
  s.push_back({{rest(Quarter), 5}});
  s.push_back({{BarLine2, BarLine2}});
  // 3/4: the dotted values and the shortest one.
  s.push_back({{note(DottedHalf), 16}, {note(DottedQuarter), 9}});
  s.push_back({{note(DottedEighth), 10}});
  s.push_back({{note(Sixteenth), 11}});
  s.push_back({{note(DottedSixteenth), 12}});
  s.push_back({{note(ThirtySecond), 13}});
  s.push_back({{BarLine1, BarLine1}});
  // 15/16 in a new key (Bb): triplets of four values; a bass half tied to
  // a half that runs into the next measure.
  s.push_back({{KeySignature, 2}});
  s.push_back({{note(Quarter, 0, 0, 1), 13}, {note(Half), 22}});
  s.push_back({{note(Quarter, 0, 0, 1), 12}});
  s.push_back({{note(Quarter, 0, 0, 1), 11}, {Tie, 22}});
  s.push_back({{note(Eighth, 0, 0, 1), 10}, {note(Half), 22}});
  s.push_back({{note(Eighth, 0, 0, 1), 9}});
  s.push_back({{note(Eighth, 0, 0, 1), 8}});
  for (int i = 0; i < 3; ++i) s.push_back({{note(Sixteenth, 0, 0, 1), uint8_t(7 + i)}});
  for (int i = 0; i < 3; ++i) s.push_back({{note(ThirtySecond, 0, 0, 1), uint8_t(10 + i)}});
  s.push_back({{BarLine1, BarLine1}});
  // 27/8: the ten rests.
  for (int kind = Whole; kind <= ThirtySecond; ++kind) s.push_back({{rest(kind), 10}});
  s.push_back({{BarLine1, BarLine1}});
  // 2/4: a chord, a key signature inside the measure (back to none),
  // eighths, a bass note an octave down; a closing double bar.
  s.push_back(
      {{note(Quarter), 14}, {note(Quarter), 12}, {note(Quarter), 10}, {note(Half, 0, 2), 24}});
  s.push_back({{KeySignature, 0}});
  s.push_back({{note(Eighth), 9}});
  s.push_back({{note(Eighth), 8}});
  s.push_back({{BarLine2, BarLine2}});
  return s;
}

std::string demoText(const std::string& name) {
  const auto bytes = exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) + "/data/songs/" + name);
  return std::string(bytes.begin(), bytes.end());
}

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// (onset, key, length) of every note of a MIDI file, onsets and lengths
// in ticks of 48 to the quarter, ordered by onset and key.
using Note = std::tuple<uint32_t, int, double>;
std::vector<Note> notesOf(const songtools::Smf& smf) {
  std::vector<Note> notes;
  for (const auto& track : smf.events) {
    for (size_t i = 0; i < track.size(); ++i) {
      const auto& on = track[i];
      if ((on.status & 0xF0) != 0x90 || on.data.size() < 2 || on.data[1] == 0) continue;
      for (size_t k = i + 1; k < track.size(); ++k) {
        const auto& off = track[k];
        const bool isOff =
            (off.status & 0xF0) == 0x80 || ((off.status & 0xF0) == 0x90 && off.data[1] == 0);
        if (isOff && (off.status & 0x0F) == (on.status & 0x0F) && off.data[0] == on.data[0]) {
          notes.push_back({on.tick * 48 / uint32_t(smf.division), on.data[0],
                           (off.tick - on.tick) * 48.0 / smf.division});
          break;
        }
      }
    }
  }
  std::sort(notes.begin(), notes.end());
  return notes;
}

class MusicXmlExport : public ::testing::TestWithParam<const char*> {
 protected:
  // The song of the parameter in the test's folder; its path.
  std::string songFile() {
    const std::string name = GetParam();
    const std::string text =
        name == "EVERY.SDT" ? exporttest::songText(96, 0, 0, everyKindSteps()) : demoText(name);
    folder_.write(name, text);
    return folder_.file(name);
  }
  std::string exported(const std::string& song, songtools::ExportRequest::Command command,
                       const std::string& extension) {
    songtools::ExportRequest request;
    request.command = command;
    request.song = song;
    request.output = song + extension;
    EXPECT_EQ(command == songtools::ExportRequest::Midi ? songtools::exportMidi(request)
                                                        : songtools::exportMusicXml(request),
              0);
    return request.output;
  }
  // The score editor's command that plays the MusicXML file into the MIDI
  // file theirs, headless, its messages in a log beside the song.
  std::string scoreEditorCommand(const std::string& song, const std::string& xml,
                                 const std::string& theirs) {
    return "QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='" + folder_.path() + "' HOME='" +
           folder_.path() + "' mscore3 -o '" + theirs + "' '" + xml + "' >'" + song +
           ".mscore.log' 2>&1";
  }
  pc98::TemporaryFolder folder_;
};

TEST_P(MusicXmlExport, ScoreEditorPlaysTheNotesOfOurMidiFile) {
  if (!installed("mscore3")) GTEST_SKIP() << "mscore3 is not installed";
  const std::string song = songFile();
  const std::string xml = exported(song, songtools::ExportRequest::MusicXml, ".musicxml");
  const std::string ours = exported(song, songtools::ExportRequest::Midi, ".mid");
  const std::string theirs = song + ".mscore.mid";
  const std::string command = scoreEditorCommand(song, xml, theirs);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  songtools::Smf a, b;
  std::string error;
  ASSERT_TRUE(songtools::readSmf(exporttest::readBytes(ours), a, error)) << error;
  ASSERT_TRUE(songtools::readSmf(exporttest::readBytes(theirs), b, error)) << error;
  const std::vector<Note> expected = notesOf(a), played = notesOf(b);
  ASSERT_EQ(played.size(), expected.size());
  ASSERT_GT(expected.size(), 20u);
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto [onset, key, length] = expected[i];
    EXPECT_EQ(std::get<0>(played[i]), onset) << "note " << i;
    EXPECT_EQ(std::get<1>(played[i]), key) << "note " << i << " at " << onset;
    // Play sounds a note two ticks short of its value, a tied one two
    // ticks short of each value it spans; the score editor plays a little
    // short of the value as well.
    EXPECT_NEAR(std::get<2>(played[i]), length + 2, 2 + 0.05 * length)
        << "note " << i << " at " << onset;
  }
}

// The score editor's MIDI file, a file of another program, imported: the
// song made of it plays the notes of the original at their ticks. Only
// the triplet 32nds of the song of every kind lie off the import's grid.
TEST_P(MusicXmlExport, ScoreEditorsMidiFileImportsAsTheSong) {
  if (!installed("mscore3")) GTEST_SKIP() << "mscore3 is not installed";
  const std::string song = songFile();
  const std::string xml = exported(song, songtools::ExportRequest::MusicXml, ".musicxml");
  const std::string ours = exported(song, songtools::ExportRequest::Midi, ".mid");
  const std::string theirs = song + ".mscore.mid";
  const std::string command = scoreEditorCommand(song, xml, theirs);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  songtools::Smf smf;
  std::string error;
  ASSERT_TRUE(songtools::readSmf(exporttest::readBytes(theirs), smf, error)) << error;
  songtools::ImportedSong imported;
  ASSERT_TRUE(songtools::importSmf(smf, {}, imported, error)) << error;
  // The metronome mark is the speed Play keeps: the tempo comes back.
  const auto text = exporttest::readBytes(song);
  EXPECT_EQ(imported.header.tempo, std::stoi(std::string(text.begin(), text.begin() + 4)));
  const bool every = std::string(GetParam()) == "EVERY.SDT";
  EXPECT_EQ(imported.report,
            every ? std::vector<std::string>{"bar 4 beat 4 2/3: F4 moved by 4 ticks onto the grid"}
                  : std::vector<std::string>{});
  folder_.write("BACK.SDT", songtools::songFileText(imported));
  const std::string back =
      exported(folder_.file("BACK.SDT"), songtools::ExportRequest::Midi, ".mid");
  songtools::Smf a, b;
  ASSERT_TRUE(songtools::readSmf(exporttest::readBytes(ours), a, error)) << error;
  ASSERT_TRUE(songtools::readSmf(exporttest::readBytes(back), b, error)) << error;
  const std::vector<Note> expected = notesOf(a), got = notesOf(b);
  ASSERT_EQ(got.size(), expected.size());
  // Notes of the original that the imported song does not play at their
  // tick.
  std::multiset<std::pair<uint32_t, int>> played;
  for (const Note& n : got) played.insert({std::get<0>(n), std::get<1>(n)});
  size_t differ = 0;
  for (const Note& n : expected) {
    auto at = played.find({std::get<0>(n), std::get<1>(n)});
    if (at == played.end())
      ++differ;
    else
      played.erase(at);
  }
  EXPECT_EQ(differ, every ? 1u : 0u);
}

TEST_P(MusicXmlExport, LilyPondEngravesIt) {
  if (!installed("musicxml2ly") || !installed("lilypond"))
    GTEST_SKIP() << "lilypond is not installed";
  const std::string song = songFile();
  const std::string xml = exported(song, songtools::ExportRequest::MusicXml, ".musicxml");
  const std::string log = song + ".lilypond.log";
  const std::string command = "cd '" + folder_.path() + "' && musicxml2ly -o score.ly '" + xml +
                              "' >'" + log + "' 2>&1 && lilypond --png -dresolution=60 -o score " +
                              "score.ly >>'" + log + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto text = exporttest::readBytes(log);
  const std::string said(text.begin(), text.end());
  EXPECT_EQ(said.find("error"), std::string::npos) << said;
  EXPECT_GT(exporttest::readBytes(folder_.path() + "/score.png").size(), 1000u);
  // The eighths and shorter engrave beamed, and the song ends with the
  // thin and thick bar line the editor draws.
  const auto ly = exporttest::readBytes(folder_.path() + "/score.ly");
  const std::string engraved(ly.begin(), ly.end());
  EXPECT_NE(engraved.find("["), std::string::npos);
  EXPECT_NE(engraved.find("\\bar \"|.\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Songs, MusicXmlExport,
                         ::testing::Values("MINUET.SDT", "ELISE.SDT", "ETUDE.SDT", "EVERY.SDT"),
                         [](const auto& param) {
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

// The score read here, without the programs: every voice of a measure
// fills it, each measure shows its own length as its time signature where
// the length changes, the double bars and the keys stand where the song
// has them, and every tie that starts stops.
TEST(MusicXmlScore, MeasuresVoicesSignaturesAndTies) {
  pc98::TemporaryFolder folder;
  folder.write("EVERY.SDT", exporttest::songText(96, 0, 0, everyKindSteps()));
  songtools::ExportRequest request;
  request.command = songtools::ExportRequest::MusicXml;
  request.song = folder.file("EVERY.SDT");
  request.output = folder.file("every.musicxml");
  ASSERT_EQ(songtools::exportMusicXml(request), 0);
  const auto bytes = exporttest::readBytes(request.output);
  const std::string xml(bytes.begin(), bytes.end());

  std::vector<std::string> times, keys, doubleBars;
  int tieStarts = 0, tieStops = 0;
  // The text between `open` and the next `close` from `at` ("" when none),
  // `at` moved past it.
  auto between = [](const std::string& text, const std::string& open, const std::string& close,
                    size_t& at) {
    const size_t from = text.find(open, at);
    const size_t to = from == std::string::npos ? from : text.find(close, from + open.size());
    if (to == std::string::npos) {
      at = std::string::npos;
      return std::string();
    }
    at = to + close.size();
    return text.substr(from + open.size(), to - from - open.size());
  };
  size_t next = 0;
  for (int number = 1;; ++number) {
    const std::string tag = "<measure number=\"" + std::to_string(number) + "\">";
    const std::string body = between(xml, tag, "</measure>", next);
    if (next == std::string::npos) break;
    const std::string m = std::to_string(number);
    size_t at = 0;
    const std::string beats = between(body, "<beats>", "</beats>", at);
    if (at != std::string::npos)
      times.push_back(m + ":" + beats + "/" + between(body, "<beat-type>", "</beat-type>", at));
    for (at = 0;;) {
      const std::string fifths = between(body, "<fifths>", "</fifths>", at);
      if (at == std::string::npos) break;
      keys.push_back(m + ":" + fifths);
    }
    if (body.find("light-heavy") != std::string::npos) doubleBars.push_back(m);
    // The notes, forwards and backups in order: every voice ends where the
    // first one does.
    int position = 0, length = -1;
    for (at = 0;;) {
      const size_t note = body.find("<note>", at), forward = body.find("<forward>", at),
                   backup = body.find("<backup>", at);
      const size_t first = std::min({note, forward, backup});
      if (first == std::string::npos) break;
      const std::string kind = first == note ? "note" : first == forward ? "forward" : "backup";
      at = first;
      const std::string item = between(body, "<" + kind + ">", "</" + kind + ">", at);
      size_t d = 0;
      const int duration = std::stoi(between(item, "<duration>", "</duration>", d));
      if (kind == "backup") {
        if (length < 0) length = position;
        EXPECT_EQ(position, length) << "measure " << m;
        position -= duration;
        EXPECT_EQ(position, 0) << "measure " << m;
      } else if (item.find("<chord/>") == std::string::npos) {
        position += duration;
      }
      if (item.find("<tie type=\"start\"/>") != std::string::npos) ++tieStarts;
      if (item.find("<tie type=\"stop\"/>") != std::string::npos) ++tieStops;
    }
    if (length >= 0) {
      EXPECT_EQ(position, length) << "measure " << m;
    }
  }
  EXPECT_EQ(times, (std::vector<std::string>{"1:4/4", "3:3/4", "4:15/16", "5:15/8", "6:2/4"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"1:2", "4:-1", "6:0"}));
  EXPECT_EQ(doubleBars, (std::vector<std::string>{"2", "6"}));
  // The tied half and its pieces across the bar line.
  EXPECT_EQ(tieStarts, tieStops);
  EXPECT_EQ(tieStarts, 3);
}

// Beams by beat: eighths and shorter notes that follow one another inside
// a quarter-note beat are beamed, a beam for each flag, a hook where a
// note alone has one more; a rest, a quarter or the beat's end breaks the
// group, and a lone eighth takes none.
TEST(MusicXmlScore, BeamsByBeat) {
  const std::vector<Step> steps{
      {{note(Eighth), 10}},       {{note(Eighth), 9}},     // beat 1: one beam
      {{note(DottedEighth), 10}}, {{note(Sixteenth), 9}},  // beat 2: a hook
      {{note(Sixteenth), 10}},    {{note(Sixteenth), 9}},  // beat 3: two beams
      {{note(ThirtySecond), 8}},  {{note(ThirtySecond), 7}},
      {{note(Eighth), 10}},       {{rest(Eighth), 10}},  // beat 4: alone
      {{note(Eighth), 10}},       {{note(Quarter), 9}},  // across beats 5 and 6
      {{note(Eighth), 10}},       {{BarLine1, BarLine1}}};
  pc98::TemporaryFolder folder;
  folder.write("BEAMS.SDT", exporttest::songText(120, 0, 0, steps));
  songtools::ExportRequest request;
  request.command = songtools::ExportRequest::MusicXml;
  request.song = folder.file("BEAMS.SDT");
  request.output = folder.file("beams.musicxml");
  ASSERT_EQ(songtools::exportMusicXml(request), 0);
  const auto bytes = exporttest::readBytes(request.output);
  const std::string xml(bytes.begin(), bytes.end());
  std::vector<std::string> beams;  // per note or rest: its beams, level by level
  for (size_t at = xml.find("<note>"); at != std::string::npos; at = xml.find("<note>", at + 1)) {
    const std::string body = xml.substr(at, xml.find("</note>", at) - at);
    std::string b;
    for (size_t k = body.find("<beam number="); k != std::string::npos;
         k = body.find("<beam number=", k + 1)) {
      const size_t from = body.find('>', k) + 1;
      b += (b.empty() ? "" : "+") + body.substr(from, body.find('<', from) - from);
    }
    if (body.find("<rest") == std::string::npos || !b.empty()) beams.push_back(b);
  }
  const std::vector<std::string> expected{"begin",
                                          "end",
                                          "begin",
                                          "end+backward hook",
                                          "begin+begin",
                                          "continue+continue",
                                          "continue+continue+begin",
                                          "end+end+end",
                                          "",
                                          "",
                                          "",
                                          ""};
  EXPECT_EQ(beams, expected);
}

// Durations as written values: plain ones where whole 64ths make them,
// triplet values for the rest, never a value of one tick.
TEST(WrittenValues, PlainFirstThenTriplets) {
  using V = std::vector<std::tuple<int, std::string, bool, bool>>;
  const struct {
    int ticks;
    V values;
  } Cases[] = {
      {48, {{48, "quarter", false, false}}},
      {144, {{144, "half", true, false}}},
      {240, {{192, "whole", false, false}, {48, "quarter", false, false}}},
      {9, {{9, "32nd", true, false}}},
      {12, {{12, "16th", false, false}}},
      {16, {{16, "16th", false, true}}},
      {20, {{18, "16th", true, false}, {2, "128th", false, true}}},
      {2, {{2, "128th", false, true}}},
      {10, {{8, "32nd", false, true}, {2, "128th", false, true}}},
      {130, {{128, "half", false, true}, {2, "128th", false, true}}},
  };
  for (const auto& c : Cases) {
    V got;
    int sum = 0;
    for (const songtools::WrittenValue& v : songtools::writtenValues(c.ticks)) {
      got.push_back({v.ticks, v.type, v.dot, v.triplet});
      sum += v.ticks;
    }
    EXPECT_EQ(got, c.values) << c.ticks;
    EXPECT_EQ(sum, c.ticks);
  }
}

}  // namespace
