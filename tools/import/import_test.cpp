// tavri-import: the reader on files written here from the format alone,
// the quantisation, spelling and report of what does not fit, and the
// round trip song -> MIDI file (tavri-export midi) -> song of the demo
// songs, which must give back the same notes at the same ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "app/session.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/import/midi_import.hpp"
#include "tools/import/smf_reader.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void putVar(Bytes& b, uint32_t v) {
  Bytes tmp{uint8_t(v & 0x7F)};
  while (v >>= 7) tmp.insert(tmp.begin(), uint8_t(0x80 | (v & 0x7F)));
  b.insert(b.end(), tmp.begin(), tmp.end());
}

// A track written event by event: delta time, then the bytes as given
// (so running status is the caller's to use).
struct Track {
  Bytes bytes;
  uint32_t last = 0;
  Track& at(uint32_t tick, Bytes event) {
    putVar(bytes, tick - last);
    last = tick;
    bytes.insert(bytes.end(), event.begin(), event.end());
    return *this;
  }
  Bytes chunk(bool withEnd = true) const {
    Bytes b{'M', 'T', 'r', 'k'};
    Bytes body = bytes;
    if (withEnd) body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
  }
};

Bytes header(int format, int tracks, int division) {
  Bytes b{'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          0,
          uint8_t(format),
          0,
          uint8_t(tracks),
          uint8_t(division >> 8),
          uint8_t(division)};
  return b;
}

Bytes file(int format, int division, const std::vector<Bytes>& chunks) {
  Bytes b = header(format, int(chunks.size()), division);
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}

// Notes on channel 1 at division 96: (tick, key, length).
Track notes(const std::vector<std::tuple<uint32_t, int, uint32_t>>& list, int channel = 0) {
  std::vector<std::tuple<uint32_t, int, int>> events;  // tick, key, velocity
  for (const auto& [t, key, length] : list) {
    events.push_back({t, key, 80});
    events.push_back({t + length, key, 0});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  Track track;
  bool first = true;
  for (const auto& [t, key, velocity] : events) {
    // Running status after the first note-on.
    if (first)
      track.at(t, {uint8_t(0x90 + channel), uint8_t(key), uint8_t(velocity)});
    else
      track.at(t, {uint8_t(key), uint8_t(velocity)});
    first = false;
  }
  return track;
}

TEST(SmfReader, TakesWhatTheFormatAllows) {
  Track t = notes({{0, 60, 96}, {96, 62, 96}});
  Bytes unknown{'X', 'F', 'I', 'H', 0, 0, 0, 3, 1, 2, 3};
  Bytes withChunks = header(0, 1, 96);
  withChunks.insert(withChunks.end(), unknown.begin(), unknown.end());
  const Bytes track = t.chunk();
  withChunks.insert(withChunks.end(), track.begin(), track.end());
  withChunks.insert(withChunks.end(), unknown.begin(), unknown.end());
  songtools::Smf smf;
  std::string error;
  ASSERT_TRUE(songtools::readSmf(withChunks, smf, error)) << error;
  ASSERT_EQ(smf.tracks, 1);
  ASSERT_EQ(smf.events[0].size(), 5u);       // four notes and the end
  EXPECT_EQ(smf.events[0][1].status, 0x90);  // running status
  EXPECT_EQ(smf.events[0][1].data, (std::vector<uint8_t>{60, 0}));
  EXPECT_EQ(smf.events[0][3].tick, 192u);
  // A longer header keeps fields of later versions.
  Bytes longer = file(0, 96, {track});
  longer[7] = 8;
  longer.insert(longer.begin() + 14, {0xAA, 0xBB});
  EXPECT_TRUE(songtools::readSmf(longer, smf, error)) << error;
}

TEST(SmfReader, RefusesWithAReason) {
  const Bytes track = notes({{0, 60, 96}}).chunk();
  Bytes cut = file(0, 96, {track});
  cut.resize(cut.size() - 3);
  Bytes noEnd = file(0, 96, {notes({{0, 60, 96}}).chunk(false)});
  Bytes dataWithoutStatus = file(0, 96, {Track().at(0, {60, 80}).chunk()});
  Bytes systemMessage = file(0, 96, {Track().at(0, {0xF8}).chunk()});
  const struct {
    Bytes bytes;
    std::string says;
  } Cases[] = {
      {{}, "header chunk"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6}, "header chunk"},
      {file(0, 0xE728, {track}), "SMPTE"},
      {file(0, 0, {track}), "time division"},
      {cut, "track chunk beyond"},
      {noEnd, "without its end"},
      {dataWithoutStatus, "without a status"},
      {systemMessage, "system message"},
      {header(0, 1, 96), "no track"},
  };
  for (const auto& c : Cases) {
    songtools::Smf smf;
    std::string error;
    EXPECT_FALSE(songtools::readSmf(c.bytes, smf, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// Imports a file written here; the song's slots step by step.
songtools::ImportedSong imported(const Bytes& bytes, int track = 0) {
  songtools::Smf smf;
  std::string error;
  songtools::ImportedSong song;
  EXPECT_TRUE(songtools::readSmf(bytes, smf, error)) << error;
  songtools::ImportOptions options;
  options.track = track;
  EXPECT_TRUE(songtools::importSmf(smf, options, song, error)) << error;
  return song;
}

using Slots = std::vector<std::pair<uint16_t, uint8_t>>;
Slots slotsOf(const songtools::ImportedSong& song, size_t step) {
  Slots out;
  for (const ScoreSlot& s : song.steps.at(step)) {
    if (s.code) out.push_back({s.code, s.place});
  }
  return out;
}

constexpr uint8_t up(int position) { return uint8_t(position); }
constexpr uint8_t down(int position) { return uint8_t(position | 0x80); }

// A format 1 file as a sequencer writes it: the tempo, key and meter in
// the first track, the notes in the second at 96 ticks a quarter.
TEST(MidiImport, TempoKeyMeterAndSpellingFromTheFile) {
  Track meta;
  meta.at(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})         // 500,000 us a quarter
      .at(0, {0xFF, 0x59, 0x02, 0xFF, 0x00})               // one flat
      .at(0, {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});  // 3/4
  Track music = notes({{0, 70, 90},                        // Bb4: the key's own
                       {96, 66, 90},                       // F#4: a flat in a flat key, Gb4
                       {192, 71, 90},                      // B4: a natural
                       {288, 53, 140}},                    // F3 dotted quarter: bass staff
                      2);
  // A program change before the notes (channel 3).
  Track withProgram;
  withProgram.at(0, {0xC2, 0x05});
  withProgram.bytes.insert(withProgram.bytes.end(), music.bytes.begin(), music.bytes.end());
  const songtools::ImportedSong song = imported(file(1, 96, {meta.chunk(), withProgram.chunk()}));
  EXPECT_EQ(song.header.tempo, 115);  // 57,600,000 / 500,000
  EXPECT_EQ(song.header.channel, 2);
  EXPECT_EQ(song.header.voice, 5);
  EXPECT_TRUE(song.report.empty()) << song.report.front();
  const std::vector<Slots> expected{
      {{KeySignature, 2}},
      {{makeSymbolCode(Quarter, 0, 0, 0), down(8)}},
      {{makeSymbolCode(Quarter, 1, 0, 0), up(10)}},
      {{makeSymbolCode(Quarter, 3, 0, 0), down(8)}},
      {{BarLine1, BarLine1}},  // a measure of 3/4 is 144 ticks
      {{makeSymbolCode(DottedQuarter, 0, 0, 0), down(18)}},
  };
  ASSERT_EQ(song.steps.size(), expected.size());
  for (size_t s = 0; s < expected.size(); ++s) EXPECT_EQ(slotsOf(song, s), expected[s]) << s;
}

// Silence and the time between onsets become rests, a note longer than a
// whole note is tied, triplets are found on their own grid, a note that
// runs past a bar line is split at it and tied.
TEST(MidiImport, RestsTiesAndTriplets) {
  const songtools::ImportedSong song =
      imported(file(0, 96,
                    {notes({{0, 60, 90},  // a quarter, an eighth's rest
                            {144, 64, 48},
                            {192, 64, 48},  // eighths, then rest to beat 5
                            {384, 67, 64},
                            {448, 67, 64},
                            {512, 67, 64},  // triplets
                            {576, 72, 600}})
                         .chunk()}));  // a whole tied to a half
  const std::vector<Slots> expected{
      {{makeSymbolCode(Quarter, 0, 0, 0), up(14)}},
      {{makeSymbolCode(Rest + Eighth - 1, 0, 0, 0), 8}},
      {{makeSymbolCode(Eighth, 0, 0, 0), up(12)}},
      {{makeSymbolCode(Eighth, 0, 0, 0), up(12)}},
      {{makeSymbolCode(Rest + DottedQuarter - 1, 0, 0, 0), 8}},
      {{BarLine1, BarLine1}},
      {{makeSymbolCode(Quarter, 0, 0, 1), up(10)}},
      {{makeSymbolCode(Quarter, 0, 0, 1), up(10)}},
      {{makeSymbolCode(Quarter, 0, 0, 1), up(10)}},
      // The note of a whole and a half runs past the bar line: it is
      // split there, a half tied to a whole.
      {{makeSymbolCode(Half, 0, 0, 0), down(7)}},
      {{BarLine1, BarLine1}},
      {{Tie, 7}},
      {{makeSymbolCode(Whole, 0, 0, 0), down(7)}},
      {{BarLine1, BarLine1}},
  };
  ASSERT_EQ(song.steps.size(), expected.size());
  for (size_t s = 0; s < expected.size(); ++s) EXPECT_EQ(slotsOf(song, s), expected[s]) << s;
  EXPECT_TRUE(song.report.empty()) << song.report.front();
}

// Every track and channel goes in by default (notes sounding together
// share a step, the higher first); --track and --channel choose.
TEST(MidiImport, EveryTrackAndChannelOrTheOneAskedFor) {
  const Bytes bytes =
      file(1, 96, {notes({{0, 72, 90}, {96, 74, 90}}).chunk(), notes({{0, 48, 186}}, 1).chunk()});
  const struct {
    int track, channel;
    std::vector<Slots> steps;
    int songChannel;
  } Cases[] = {
      {0,
       0,
       {{{makeSymbolCode(Quarter, 0, 0, 0), down(7)}, {makeSymbolCode(Half, 0, 0, 0), up(21)}},
        {{makeSymbolCode(Quarter, 0, 0, 0), down(6)}}},
       0},
      {2, 0, {{{makeSymbolCode(Half, 0, 0, 0), up(21)}}}, 1},
      {0, 2, {{{makeSymbolCode(Half, 0, 0, 0), up(21)}}}, 1},
      {1,
       1,
       {{{makeSymbolCode(Quarter, 0, 0, 0), down(7)}},
        {{makeSymbolCode(Quarter, 0, 0, 0), down(6)}}},
       0},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE("--track " + std::to_string(c.track) + " --channel " + std::to_string(c.channel));
    songtools::Smf smf;
    std::string error;
    ASSERT_TRUE(songtools::readSmf(bytes, smf, error)) << error;
    songtools::ImportedSong song;
    ASSERT_TRUE(songtools::importSmf(smf, {.track = c.track, .channel = c.channel}, song, error))
        << error;
    ASSERT_EQ(song.steps.size(), c.steps.size());
    for (size_t s = 0; s < c.steps.size(); ++s) EXPECT_EQ(slotsOf(song, s), c.steps[s]) << s;
    EXPECT_EQ(song.header.channel, c.songChannel);
    EXPECT_TRUE(song.report.empty()) << song.report.front();
  }
  songtools::Smf smf;
  std::string error;
  ASSERT_TRUE(songtools::readSmf(bytes, smf, error));
  songtools::ImportedSong song;
  EXPECT_FALSE(songtools::importSmf(smf, {.track = 2, .channel = 1}, song, error));
  EXPECT_EQ(error, "channel 1 holds no notes in track 2");
}

// A key struck twice keeps what is heard: a unison of two tracks is one
// note, as long as the longer; a note-on before the note-off of the same
// moment begins a second note (not one of no length); a key struck again
// while it sounds ends the first note there and holds the second to its
// own note-off.
TEST(MidiImport, OneKeyStruckTwiceKeepsWhatIsHeard) {
  Track onBeforeOff;
  onBeforeOff.at(0, {0x90, 60, 80})
      .at(96, {0x90, 60, 80})
      .at(96, {0x90, 60, 0})
      .at(192, {0x90, 60, 0});
  Track restrike;
  restrike.at(0, {0x90, 60, 80})
      .at(96, {0x90, 60, 80})
      .at(192, {0x90, 60, 0})
      .at(288, {0x90, 60, 0});
  const struct {
    const char* what;
    Bytes bytes;
    std::vector<Slots> steps;
  } Cases[] = {
      {"unison",
       file(1, 96, {notes({{0, 60, 186}}).chunk(), notes({{0, 60, 90}}).chunk()}),
       {{{makeSymbolCode(Half, 0, 0, 0), up(14)}}}},
      {"note-on first",
       file(0, 96, {onBeforeOff.chunk()}),
       {{{makeSymbolCode(Quarter, 0, 0, 0), up(14)}},
        {{makeSymbolCode(Quarter, 0, 0, 0), up(14)}}}},
      {"struck again",
       file(0, 96, {restrike.chunk()}),
       {{{makeSymbolCode(Quarter, 0, 0, 0), up(14)}}, {{makeSymbolCode(Half, 0, 0, 0), up(14)}}}},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.what);
    const songtools::ImportedSong song = imported(c.bytes);
    ASSERT_EQ(song.steps.size(), c.steps.size());
    for (size_t s = 0; s < c.steps.size(); ++s) EXPECT_EQ(slotsOf(song, s), c.steps[s]) << s;
    EXPECT_TRUE(song.report.empty()) << song.report.front();
  }
}

// What does not fit is reported with its bar and beat, and the nearest
// writable form is kept.
TEST(MidiImport, ReportsWhatDoesNotFit) {
  std::vector<std::tuple<uint32_t, int, uint32_t>> tenAtOnce;
  for (int k = 0; k < 10; ++k) tenAtOnce.push_back({0, 60 + 2 * k, 96});
  std::vector<std::tuple<uint32_t, int, uint32_t>> long_;
  for (uint32_t k = 0; k < 2000; ++k) long_.push_back({k * 24, 60, 20});
  Track fast;
  fast.at(0, {0xFF, 0x51, 0x03, 0x01, 0x00, 0x00});  // 65,536 us: tempo 879
  fast.at(192, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  const struct {
    Bytes bytes;
    std::vector<std::string> report;
  } Cases[] = {
      {file(0, 96, {notes(tenAtOnce).chunk()}),
       {"bar 1 beat 1: more than eight notes at once: 2 are left out"}},
      // C7 takes the octave shift; D8 and G#0 lie beyond it.
      {file(0, 96, {notes({{0, 110, 96}, {96, 96, 96}, {192, 20, 96}}).chunk()}),
       {"bar 1 beat 1: D8 lies beyond the staff and its octave shifts; it is moved 2 octaves down",
        "bar 1 beat 3: G#0 lies beyond the staff and its octave shifts; it is moved 1 octave up"}},
      {file(0, 96, {notes({{0, 60, 332}, {96, 62, 96}}).chunk()}),
       {"bar 1 beat 1: C4 of 166 ticks cannot be written; it is 192 ticks long"}},
      {file(0, 96, {notes({{0, 60, 96 * 40}}).chunk()}),
       {"bar 1 beat 1: C4 of 1920 ticks cannot be written; it is 1536 ticks long"}},
      {file(0, 96, {notes({{6, 60, 90}}).chunk()}),
       {"bar 1 beat 1 1/8: C4 moved by 3 ticks onto the grid"}},
      {file(0, 96, {notes(long_).chunk()}),
       {"bar 114 beat 1: the song goes on past 1,920 steps; it is cut there"}},
      {file(1, 96, {fast.chunk(), notes({{0, 60, 96}}).chunk()}),
       {"bar 1 beat 1: tempo 879 lies outside 16..208; it is 208",
        "bar 1 beat 3: the tempo changes to 115; the song keeps one tempo, 208"}},
  };
  for (const auto& c : Cases) {
    const songtools::ImportedSong song = imported(c.bytes);
    EXPECT_EQ(song.report, c.report);
    EXPECT_LE(song.steps.size(), size_t(scoreCapacity));
  }
}

TEST(MidiImport, RefusesFilesWithNothingToImport) {
  const Track tempoOnly = Track().at(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  const struct {
    Bytes bytes;
    int track;
    std::string says;
  } Cases[] = {
      {file(1, 96, {tempoOnly.chunk()}), 0, "holds no notes"},
      {file(1, 96, {tempoOnly.chunk(), notes({{0, 60, 96}}).chunk()}), 1, "track 1 holds no notes"},
      {file(1, 96, {notes({{0, 60, 96}}).chunk()}), 3, "no track 3"},
      {file(2, 96, {notes({{0, 60, 96}}).chunk()}), 0, "format 2"},
      {file(0, 1, {notes({{1'000'000, 60, 1}}).chunk()}), 0, "later than a song of 1,920 steps"},
  };
  for (const auto& c : Cases) {
    songtools::Smf smf;
    std::string error;
    ASSERT_TRUE(songtools::readSmf(c.bytes, smf, error)) << error;
    songtools::ImportOptions options;
    options.track = c.track;
    songtools::ImportedSong song;
    EXPECT_FALSE(songtools::importSmf(smf, options, song, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The notes of a song as tavri-export midi writes them: (tick, key,
// sounding length), and the notation's meta events.
struct Exported {
  std::vector<std::tuple<uint32_t, int, uint32_t>> notes;
  std::vector<std::tuple<uint32_t, int, std::string>> metas;
  int tempo = 0;
};
Exported exportedNotes(const std::string& song) {
  songtools::ExportRequest request;
  request.command = songtools::ExportRequest::Midi;
  request.song = song;
  request.output = song + ".mid";
  EXPECT_EQ(songtools::exportMidi(request), 0);
  songtools::Smf smf;
  std::string error;
  EXPECT_TRUE(songtools::readSmf(exporttest::readBytes(request.output), smf, error)) << error;
  Exported out;
  const auto& track = smf.events.at(0);
  for (size_t i = 0; i < track.size(); ++i) {
    const auto& e = track[i];
    if (e.status == 0xFF && (e.metaType == 0x59 || e.metaType == 0x06))
      out.metas.push_back({e.tick, e.metaType, std::string(e.data.begin(), e.data.end())});
    if (e.status == 0xFF && e.metaType == 0x51)
      out.tempo = 57'600'000 / (e.data[0] << 16 | e.data[1] << 8 | e.data[2]);
    if ((e.status & 0xF0) != 0x90 || e.data[1] == 0) continue;
    for (size_t k = i + 1; k < track.size(); ++k) {
      if ((track[k].status & 0xF0) == 0x90 && track[k].data[0] == e.data[0] &&
          track[k].data[1] == 0) {
        out.notes.push_back({e.tick, e.data[0], track[k].tick - e.tick});
        break;
      }
    }
  }
  std::sort(out.notes.begin(), out.notes.end());
  return out;
}

class ImportRoundTrip : public ::testing::TestWithParam<const char*> {};

// Song -> MIDI file -> song: the same notes at the same ticks, each as
// long within the two ticks a tie costs, with the tempo, the channel, the
// key signatures and the measures, every bar line (the last one closing
// the song too).
TEST_P(ImportRoundTrip, DemoSongGivesBackItsNotes) {
  pc98::TemporaryFolder folder;
  const auto text =
      exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) + "/data/songs/" + GetParam());
  folder.write(GetParam(), std::string(text.begin(), text.end()));
  const Exported before = exportedNotes(folder.file(GetParam()));

  songtools::Smf smf;
  std::string error;
  ASSERT_TRUE(
      songtools::readSmf(exporttest::readBytes(folder.file(GetParam()) + ".mid"), smf, error));
  songtools::ImportedSong song;
  ASSERT_TRUE(songtools::importSmf(smf, {}, song, error)) << error;
  EXPECT_TRUE(song.report.empty()) << song.report.front();
  folder.write("BACK.SDT", songtools::songFileText(song));
  const Exported after = exportedNotes(folder.file("BACK.SDT"));
  // Every bar line comes back, the song's last one too.
  auto barLines = [](const std::string& songText) {
    int n = 0;
    for (size_t at = songText.find("\r\n"); at != std::string::npos;
         at = songText.find("\r\n", at + 2)) {
      const std::string code = songText.substr(at + 2, 5);
      n += code == "   16" || code == "   17";
    }
    return n;
  };
  EXPECT_EQ(barLines(songtools::songFileText(song)),
            barLines(std::string(text.begin(), text.end())));

  EXPECT_EQ(after.tempo, before.tempo);
  EXPECT_EQ(after.metas, before.metas);
  ASSERT_EQ(after.notes.size(), before.notes.size());
  for (size_t i = 0; i < before.notes.size(); ++i) {
    EXPECT_EQ(std::get<0>(after.notes[i]), std::get<0>(before.notes[i])) << i;
    EXPECT_EQ(std::get<1>(after.notes[i]), std::get<1>(before.notes[i])) << i;
    EXPECT_NEAR(double(std::get<2>(after.notes[i])), double(std::get<2>(before.notes[i])), 2) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Songs, ImportRoundTrip,
                         ::testing::Values("MINUET.SDT", "ELISE.SDT", "ETUDE.SDT"));

}  // namespace
