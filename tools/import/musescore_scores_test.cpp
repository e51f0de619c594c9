// tavri-import on real scores that no one here wrote: the demo scores the
// musescore3 package installs, converted by mscore3 (headless, into a
// temporary folder, once a run) to MusicXML and to a MIDI file. A piano
// piece on both staves (Reunion) and a fugue of four parts (Fugue_1) go
// in from either file; the notes the imported song plays (tavri-export
// midi) are compared with MuseScore's own MIDI file of the score: each of
// its notes found at the same tick and key, or moved by the import's grid
// or spread (at most 16 ticks: MuseScore plays an arpeggio as notes a few
// ticks apart), or left out. Skipped where mscore3 or its demos are
// not installed (scripts/install-deps.sh installs them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/import/midi_import.hpp"
#include "tools/import/musicxml_import.hpp"
#include "tools/import/musicxml_reader.hpp"
#include "tools/import/smf_reader.hpp"

namespace {

const std::string Demos = "/usr/share/mscore3-3.2/demos";

// (tick of 48 a quarter, key) of every note-on of a MIDI file, each once.
using Onset = std::pair<uint32_t, int>;
std::vector<Onset> onsetsOf(const std::vector<uint8_t>& bytes) {
  songtools::Smf smf;
  std::string error;
  EXPECT_TRUE(songtools::readSmf(bytes, smf, error)) << error;
  std::set<Onset> onsets;
  for (const auto& track : smf.events) {
    for (const songtools::SmfEvent& e : track) {
      if ((e.status & 0xF0) == 0x90 && e.data.size() == 2 && e.data[1] != 0)
        onsets.insert({uint32_t((uint64_t(e.tick) * 48 + uint64_t(smf.division) / 2) /
                                uint64_t(smf.division)),
                       e.data[0]});
    }
  }
  return {onsets.begin(), onsets.end()};
}

struct Comparison {
  int notes = 0, matched = 0, moved = 0, leftOut = 0, added = 0;
};

// Each note of `reference` found in `song` at its tick, else within 16
// ticks (each note of the song used once), else left out; the song's
// notes found in none are added.
Comparison compare(const std::vector<Onset>& reference, const std::vector<Onset>& song) {
  Comparison c;
  c.notes = int(reference.size());
  std::multimap<int, uint32_t> free;  // key -> ticks of the song's notes not yet used
  for (const auto& [t, key] : song) free.insert({key, t});
  auto take = [&](const Onset& n, uint32_t within) {
    auto best = free.end();
    for (auto [a, b] = free.equal_range(n.second); a != b; ++a) {
      const uint32_t d = a->second > n.first ? a->second - n.first : n.first - a->second;
      if (d <= within &&
          (best == free.end() ||
           d < (best->second > n.first ? best->second - n.first : n.first - best->second)))
        best = a;
    }
    if (best == free.end()) return false;
    free.erase(best);
    return true;
  };
  std::vector<Onset> rest;
  for (const Onset& n : reference) {
    if (take(n, 0))
      ++c.matched;
    else
      rest.push_back(n);
  }
  for (const Onset& n : rest) ++(take(n, 16) ? c.moved : c.leftOut);
  c.added = int(free.size());
  return c;
}

class MuseScoreDemos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("command -v mscore3 >/dev/null 2>&1") != 0 ||
        !std::filesystem::exists(Demos + "/Fugue_1.mscx"))
      return;
    folder_ = std::make_unique<pc98::TemporaryFolder>();
    for (const char* score : {"Reunion.mscz", "Fugue_1.mscx"}) {
      const std::string name = std::string(score).substr(0, std::string(score).find('.'));
      for (const char* format : {".musicxml", ".mid"}) {
        const std::string command = "cd '" + folder_->path() +
                                    "' && QT_QPA_PLATFORM=offscreen mscore3 -o '" + name + format +
                                    "' '" + Demos + "/" + score + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) failed_ = true;
      }
    }
  }
  static void TearDownTestSuite() { folder_.reset(); }

  void SetUp() override {
    if (!folder_) GTEST_SKIP() << "mscore3 and its demo scores are not installed";
    ASSERT_FALSE(failed_) << "mscore3 could not convert the demo scores";
  }

  // The notes the song plays, as tavri-export midi writes them.
  static std::vector<Onset> played(const songtools::ImportedSong& song, const std::string& name) {
    const std::string path = folder_->file(name + ".SDT");
    exporttest::writeText(path, songtools::songFileText(song));
    songtools::ExportRequest request;
    request.command = songtools::ExportRequest::Midi;
    request.song = path;
    request.output = path + ".mid";
    EXPECT_EQ(songtools::exportMidi(request), 0);
    return onsetsOf(exporttest::readBytes(request.output));
  }

  static Comparison fromMusicXml(const std::string& name, songtools::ImportedSong& song) {
    songtools::XmlScore score;
    std::string error;
    EXPECT_TRUE(songtools::readMusicXml(exporttest::readBytes(folder_->file(name + ".musicxml")),
                                        score, error))
        << error;
    EXPECT_TRUE(songtools::importMusicXml(score, {}, song, error)) << error;
    return compare(onsetsOf(exporttest::readBytes(folder_->file(name + ".mid"))),
                   played(song, name + "X"));
  }

  static Comparison fromMidi(const std::string& name, songtools::ImportedSong& song) {
    songtools::Smf smf;
    std::string error;
    EXPECT_TRUE(songtools::readSmf(exporttest::readBytes(folder_->file(name + ".mid")), smf, error))
        << error;
    EXPECT_TRUE(songtools::importSmf(smf, {}, song, error)) << error;
    return compare(onsetsOf(exporttest::readBytes(folder_->file(name + ".mid"))),
                   played(song, name + "M"));
  }

  static void print(const char* what, const Comparison& c) {
    std::printf("%s: %d notes, %d matched, %d moved, %d left out, %d added\n", what, c.notes,
                c.matched, c.moved, c.leftOut, c.added);
  }

  static std::unique_ptr<pc98::TemporaryFolder> folder_;
  static bool failed_;
};

std::unique_ptr<pc98::TemporaryFolder> MuseScoreDemos::folder_;
bool MuseScoreDemos::failed_ = false;

// The piano piece: both staves, chords, voices, triplets and 32nds; its
// score holds 20 cue notes, which MuseScore plays and the MusicXML import
// leaves out (and says so), and tempo changes the song cannot keep.
TEST_F(MuseScoreDemos, PianoPieceOnBothStaves) {
  songtools::ImportedSong xml, midi;
  const Comparison x = fromMusicXml("Reunion", xml);
  const Comparison m = fromMidi("Reunion", midi);
  print("Reunion from MusicXML", x);
  print("Reunion from MIDI", m);
  // The arpeggios MuseScore spreads come in as chords: "moved".
  EXPECT_GE(x.matched, x.notes * 85 / 100);
  EXPECT_LE(x.leftOut, 20);
  EXPECT_LE(x.added, x.notes / 100);
  EXPECT_GE(m.matched + m.moved, m.notes * 98 / 100);
  EXPECT_LE(m.added, m.notes / 50);
  EXPECT_NE(
      std::find(xml.report.begin(), xml.report.end(), "bar 1 beat 1: 20 cue notes are left out"),
      xml.report.end());
  // Both staves hold notes.
  bool treble = false, bass = false;
  for (const auto& step : xml.steps)
    for (const ScoreSlot& s : step)
      if (isNoteKind(codeKind(s.code))) (placePosition(s.place) <= 14 ? treble : bass) = true;
  EXPECT_TRUE(treble && bass);
}

// The fugue: four parts, each on its own staff in the score and its own
// track and channel in the MIDI file, all in the song.
TEST_F(MuseScoreDemos, FugueOfFourParts) {
  songtools::ImportedSong xml, midi;
  const Comparison x = fromMusicXml("Fugue_1", xml);
  const Comparison m = fromMidi("Fugue_1", midi);
  print("Fugue_1 from MusicXML", x);
  print("Fugue_1 from MIDI", m);
  EXPECT_EQ(x.matched, x.notes);
  EXPECT_EQ(x.added, 0);
  EXPECT_TRUE(xml.report.empty()) << xml.report.front();
  EXPECT_GE(m.matched + m.moved, m.notes * 99 / 100);
  EXPECT_LE(m.added, m.notes / 100);
}

}  // namespace
