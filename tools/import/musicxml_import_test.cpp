// tavri-import of MusicXML scores: the round trip song -> tavri-export
// musicxml -> song, which must give back the same file, byte for byte,
// for the demo songs and a song of every symbol kind (also through a
// compressed .mxl); the reading of what score editors write beside it
// (transposing parts, several parts, values and tuplets the editor lacks,
// what is left out and said so); the files refused, with their reasons.
#include <gtest/gtest.h>
#include <zip.h>

#include "machine/testing/recording_machine.hpp"
#include "app/session.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/import/musicxml_import.hpp"
#include "tools/import/musicxml_reader.hpp"

namespace {

using exporttest::Step;

constexpr uint16_t note(int kind, int accidental = 0, int shift = 0, int triplet = 0) {
  return makeSymbolCode(kind, accidental, shift, triplet);
}
constexpr uint16_t rest(int kind) { return makeSymbolCode(Rest + kind - 1, 0, 0, 0); }
constexpr uint8_t down(int position) { return uint8_t(position | 0x80); }
constexpr uint8_t variant(int position, int v) { return uint8_t(position | v << 5); }

// Every symbol kind as MusicXML can carry it (the slots of a step in the
// order of the staves, a chord of one stem, octave shifts only where
// the staff cannot write the pitch): the ten values and the ten
// rests, triplets, a tie (also before a bar line), both bar lines, key
// signatures (one inside a measure), the three accidentals, both octave
// shifts, chords with the
// stem-only and the set-aside forms, stems both ways, rests away from
// the middle lines, both staves.
std::vector<Step> everyKindSteps() {
  std::vector<Step> s;
  s.push_back({{KeySignature, 3}});  // F# C#
  s.push_back({{note(Quarter), 7}, {note(Half), down(21)}});
  s.push_back({{note(Quarter, 1), 8}});
  s.push_back({{note(Quarter, 3), 11}, {rest(Quarter), 19}});
  s.push_back({{note(Quarter), 10}, {note(Quarter), down(20)}});
  s.push_back({{BarLine1, BarLine1}});
  // A whole note under quarters on one staff; B6 and D1 by octave shifts.
  s.push_back({{note(Whole), 12}, {note(Quarter, 0, 1), down(1)}});
  s.push_back({{note(Quarter, 0, 2), 27}});
  s.push_back({{rest(Quarter), 5}});
  s.push_back({{note(Quarter), down(6)}});
  s.push_back({{BarLine2, BarLine2}});
  // The dotted values and the shortest.
  s.push_back({{note(DottedQuarter), 9}, {note(DottedHalf), 16}});
  s.push_back({{note(DottedEighth), 10}});
  s.push_back({{note(Sixteenth), 11}});
  s.push_back({{note(DottedSixteenth), 12}});
  s.push_back({{note(ThirtySecond), 13}});
  s.push_back({{BarLine1, BarLine1}});
  // In Bb: triplets of four values over a bass half tied to another.
  s.push_back({{KeySignature, 2}});
  s.push_back({{note(Quarter, 0, 0, 1), 13}, {note(Half), 22}});
  s.push_back({{Tie, 22}});
  s.push_back({{note(Quarter, 0, 0, 1), 12}});
  s.push_back({{note(Quarter, 0, 0, 1), 11}});
  s.push_back({{note(Eighth, 0, 0, 1), 10}, {note(Half), 22}});
  s.push_back({{note(Eighth, 0, 0, 1), 9}});
  s.push_back({{note(Eighth, 0, 0, 1), 8}});
  for (int i = 0; i < 3; ++i) s.push_back({{note(Sixteenth, 0, 0, 1), uint8_t(7 + i)}});
  for (int i = 0; i < 3; ++i) s.push_back({{note(ThirtySecond, 0, 0, 1), uint8_t(10 + i)}});
  s.push_back({{note(Sixteenth), 7}});
  s.push_back({{BarLine1, BarLine1}});
  // The ten rests.
  for (int kind = Whole; kind <= ThirtySecond; ++kind) s.push_back({{rest(kind), 10}});
  s.push_back({{BarLine1, BarLine1}});
  // Chords: eighths sharing a stem down, a cluster stem up and one stem
  // down; a tie before the bar line.
  s.push_back({{note(Eighth), down(variant(3, 1))}, {note(Eighth), down(5)}});
  s.push_back({{note(Quarter), 8}, {note(Quarter), variant(7, 2)}, {note(Quarter), 6}});
  s.push_back(
      {{note(Quarter), down(2)}, {note(Quarter), down(variant(3, 2))}, {note(Quarter), down(4)}});
  s.push_back({{note(Eighth), down(4)}});
  s.push_back({{Tie, down(4)}});
  s.push_back({{BarLine1, BarLine1}});
  // A chord over a bass note two octaves down, a key signature inside the
  // measure (back to none), eighths; a closing double bar.
  s.push_back({{note(Quarter), 4},
               {note(Quarter), 14},
               {note(Quarter), 12},
               {note(Quarter), 10},
               {note(Half, 0, 2), 24}});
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

// A zip archive of (name, content) entries, stored as a score editor
// packs an .mxl.
std::vector<uint8_t> zipped(const std::vector<std::pair<std::string, std::string>>& entries,
                            const std::string& path) {
  int err = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(zip, nullptr);
  if (!zip) return {};
  for (const auto& [name, content] : entries) {
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    EXPECT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  EXPECT_EQ(zip_close(zip), 0);
  return exporttest::readBytes(path);
}

const std::string Container =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container><rootfiles>"
    "<rootfile full-path=\"score/song.musicxml\" media-type=\"application/vnd.recordare.musicxml+xml\"/>"
    "</rootfiles></container>\n";

bool imported(const std::vector<uint8_t>& bytes, songtools::ImportedSong& song, std::string& error,
              int part = 0) {
  songtools::XmlScore score;
  return songtools::readMusicXml(bytes, score, error) &&
         songtools::importMusicXml(score, {.part = part}, song, error);
}

class MusicXmlRoundTrip : public ::testing::TestWithParam<const char*> {};

// Song -> MusicXML -> song: the same file, and nothing reported; the
// same again from the score packed as an .mxl.
TEST_P(MusicXmlRoundTrip, GivesBackTheSameFile) {
  pc98::TemporaryFolder folder;
  const std::string name = GetParam();
  const std::string text =
      name == "EVERY.SDT" ? exporttest::songText(96, 3, 40, everyKindSteps()) : demoText(name);
  folder.write(name, text);
  songtools::ExportRequest request;
  request.command = songtools::ExportRequest::MusicXml;
  request.song = folder.file(name);
  request.output = folder.file("song.musicxml");
  ASSERT_EQ(songtools::exportMusicXml(request), 0);
  const auto xml = exporttest::readBytes(request.output);

  songtools::ImportedSong song;
  std::string error;
  ASSERT_TRUE(imported(xml, song, error)) << error;
  EXPECT_EQ(songtools::songFileText(song), text);
  EXPECT_TRUE(song.report.empty()) << song.report.front();

  const auto mxl = zipped({{"META-INF/container.xml", Container},
                           {"score/song.musicxml", std::string(xml.begin(), xml.end())}},
                          folder.file("song.mxl"));
  songtools::ImportedSong packed;
  ASSERT_TRUE(imported(mxl, packed, error)) << error;
  EXPECT_EQ(songtools::songFileText(packed), text);
}

INSTANTIATE_TEST_SUITE_P(Songs, MusicXmlRoundTrip,
                         ::testing::Values("MINUET.SDT", "ELISE.SDT", "ETUDE.SDT", "EVERY.SDT"),
                         [](const auto& param) {
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

// A score of parts as a score editor writes it: each part's measures,
// 4 divisions a quarter, in 4/4.
std::string scoreOf(const std::vector<std::string>& parts, const std::string& attributes = "") {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"3.1\"><part-list>";
  for (size_t p = 0; p < parts.size(); ++p)
    xml += "<score-part id=\"P" + std::to_string(p + 1) +
           "\"><part-name>Part</part-name>"
           "<midi-instrument id=\"I\"><midi-channel>" +
           std::to_string(p + 3) + "</midi-channel><midi-program>" + std::to_string(p + 20) +
           "</midi-program></midi-instrument></score-part>";
  xml += "</part-list>";
  for (size_t p = 0; p < parts.size(); ++p) {
    std::string measures = parts[p];
    const std::string first = "<measure number=\"1\">";
    if (measures.rfind(first, 0) == 0)
      measures.insert(first.size(),
                      "<attributes><divisions>4</divisions>" + attributes +
                          "<time><beats>4</beats><beat-type>4</beat-type></time></attributes>");
    xml += "<part id=\"P" + std::to_string(p + 1) + "\">" + measures + "</part>";
  }
  return xml + "</score-partwise>\n";
}

std::string pitched(const char* step, int octave, int duration, const char* type,
                    const std::string& more = "") {
  return "<note><pitch><step>" + std::string(step) + "</step><octave>" + std::to_string(octave) +
         "</octave></pitch><duration>" + std::to_string(duration) +
         "</duration><voice>1</voice><type>" + type + "</type>" + more + "</note>";
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The symbols of the song's steps as "code:place" words, a step a line.
std::string stepsOf(const songtools::ImportedSong& song) {
  std::string out;
  for (const auto& step : song.steps) {
    for (const ScoreSlot& s : step) {
      if (s.code == 0) continue;
      char word[16];
      std::snprintf(word, sizeof word, "%x:%x ", s.code, s.place);
      out += word;
    }
    out += "\n";
  }
  return out;
}

// What score editors write that our export does not: each case's song
// as steps (code:place), and what is reported.
TEST(MusicXmlImport, ReadsWhatScoreEditorsWrite) {
  const std::string m1 = "<measure number=\"1\">", end = "</measure>";
  const struct Case {
    const char* what;
    std::string xml;
    std::string steps;
    std::vector<std::string> report;
  } Cases[] = {
      {"a clarinet in Bb: written D5 sounds C5, written key D sounds C",
       scoreOf({m1 + pitched("D", 5, 16, "whole") + end},
               "<key><fifths>2</fifths></key><transpose><diatonic>-1</diatonic>"
               "<chromatic>-2</chromatic></transpose>"),
       "1:7 \n",
       {}},
      {"two parts in unison sound once; a whole-measure rest is left out",
       scoreOf({m1 + pitched("C", 5, 16, "whole") + end + "<measure number=\"2\">" +
                    pitched("E", 4, 16, "whole") + end,
                m1 + pitched("C", 5, 16, "whole") + end + "<measure number=\"2\">" +
                    "<note><rest measure=\"yes\"/><duration>16</duration><voice>1</voice></note>" +
                    end}),
       "1:7 \n16:16 \n1:c \n",
       {}},
      {"a double sharp spelled anew, a dotted whole tied from values the editor has, the final bar",
       scoreOf({m1 +
                "<note><pitch><step>F</step><alter>2</alter><octave>4</octave></pitch>"
                "<duration>24</duration><voice>1</voice><type>whole</type><dot/></note>" +
                "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>" + end},
               "<time><beats>6</beats><beat-type>4</beat-type></time>"),
       "1:a \n15:a \n3:a \n17:17 \n",
       {}},
      {"a note longer than eight whole notes is held for eight",
       scoreOf({m1 + pitched("C", 4, 16 * 9, "whole") + end}),
       "1:e \n15:e \n1:e \n15:e \n1:e \n15:e \n1:e \n15:e \n1:e \n15:e \n1:e \n15:e \n1:e \n15:e \n1:e \n",
       {"bar 1 beat 1: C4 of 1728 ticks is held for 1536, eight whole notes"}},
      {"a quintuplet moved onto the grid; a grace note and a cue note left out, and said so",
       scoreOf({m1 +
                "<attributes><divisions>5</divisions></attributes>"
                "<note><grace/><pitch><step>G</step><octave>4</octave></pitch><voice>1</voice>"
                "<type>eighth</type></note>" +
                pitched("C", 5, 1, "16th",
                        "<time-modification><actual-notes>5</actual-notes>"
                        "<normal-notes>4</normal-notes></time-modification>") +
                pitched("D", 5, 1, "16th",
                        "<time-modification><actual-notes>5</actual-notes>"
                        "<normal-notes>4</normal-notes></time-modification>") +
                "<backup><duration>2</duration></backup>"
                "<note><cue/><pitch><step>A</step><octave>3</octave></pitch><duration>2</duration>"
                "<voice>2</voice><type>eighth</type></note>" +
                end}),
       "1009:87 \na:86 \n15:86 \n100a:86 \n",
       {"bar 1 beat 1: 1 grace note is left out", "bar 1 beat 1: 1 cue note is left out"}},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.what);
    songtools::ImportedSong song;
    std::string error;
    ASSERT_TRUE(imported(bytesOf(c.xml), song, error)) << error;
    EXPECT_EQ(stepsOf(song), c.steps);
    EXPECT_EQ(song.report, c.report);
  }
}

// Every part goes in by default, --part takes one; the song takes the
// first part's channel and program, the tempo of its metronome mark.
TEST(MusicXmlImport, EveryPartOrTheOneAskedFor) {
  const std::string tempo =
      "<direction><direction-type><metronome><beat-unit>quarter</beat-unit><beat-unit-dot/>"
      "<per-minute>100</per-minute></metronome></direction-type></direction>";
  const std::string xml =
      scoreOf({"<measure number=\"1\">" + tempo + pitched("G", 4, 16, "whole") + "</measure>",
               "<measure number=\"1\">" + pitched("C", 3, 16, "whole") + "</measure>"});
  songtools::ImportedSong all, second;
  std::string error;
  ASSERT_TRUE(imported(bytesOf(xml), all, error)) << error;
  EXPECT_EQ(stepsOf(all), "1:a 1:15 \n");
  EXPECT_EQ(all.header.channel, 2);
  EXPECT_EQ(all.header.voice, 19);
  EXPECT_EQ(all.header.tempo, 144);  // 150 quarters a minute
  ASSERT_TRUE(imported(bytesOf(xml), second, error, 2)) << error;
  EXPECT_EQ(stepsOf(second), "1:15 \n");
  EXPECT_EQ(second.header.channel, 3);
}

TEST(MusicXmlImport, RefusesWithAReason) {
  pc98::TemporaryFolder folder;
  const std::string quiet =
      scoreOf({"<measure number=\"1\"><note><rest/><duration>16</duration></note></measure>"});
  const struct {
    std::vector<uint8_t> bytes;
    int part;
    std::string error;
  } Cases[] = {
      {bytesOf("<score-partwise><part-list>"), 0, "not well-formed XML"},
      {bytesOf("<score-timewise/>"), 0, "the score is timewise; only partwise MusicXML is read"},
      {bytesOf("<html/>"), 0, "no MusicXML score (the file's root is not <score-partwise>)"},
      {bytesOf("<score-partwise/>"), 0, "the score has no parts"},
      {bytesOf(quiet), 0, "the score holds no notes"},
      {bytesOf(scoreOf({"<measure number=\"1\"/>", "<measure number=\"1\"/>"})), 3,
       "the score has 2 parts; there is no part 3"},
      {bytesOf("PK\3\4 cut short"), 0, "not a readable compressed score"},
      {zipped({{"META-INF/container.xml", Container}}, folder.file("empty.mxl")), 0,
       "the compressed score holds no MusicXML file"},
  };
  for (const auto& c : Cases) {
    songtools::ImportedSong song;
    std::string error;
    EXPECT_FALSE(imported(c.bytes, song, error, c.part)) << c.error;
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
}

}  // namespace
