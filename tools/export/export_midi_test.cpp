// tavri-export midi against the editor's own Play: the Standard MIDI File,
// read back by a reader of the tests' own, holds in order exactly the
// messages that the headless editor, driven by clicks (the load command,
// the page bar, a right click on the start step, the Play button, the
// start click), puts on the MPU-401's MIDI log when it plays the same
// song, each at its score tick; Play's timer sends group g (from 0) of
// tick t at interrupt 2t + g, which the log's moments show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/session.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/song_session.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/export/testing/headless_play.hpp"
#include "tools/import/smf_reader.hpp"

namespace {

using exporttest::Slot;
using exporttest::Step;
using Message = std::vector<uint8_t>;

constexpr uint16_t note(int kind, int triplet = 0) { return makeSymbolCode(kind, 0, 0, triplet); }
constexpr uint16_t rest(int kind) { return makeSymbolCode(Rest + kind - 1, 0, 0, 0); }

// A quarter, three triplet eighths, a quarter rest, a quarter tied to the
// next, a key signature of one sharp, an F (sharpened by it) and a chord.
std::vector<Step> handmadeSteps() {
  return {{{note(Quarter), 14}},
          {{note(Eighth, 1), 13}},
          {{note(Eighth, 1), 12}},
          {{note(Eighth, 1), 11}},
          {{rest(Quarter), 14}},
          {{note(Quarter), 10}},
          {{Tie, 10}},
          {{note(Quarter), 10}},
          {{KeySignature, 1}},
          {{note(Quarter), 11}},
          {{note(Quarter), 14}, {note(Quarter), 12}, {note(Quarter), 10}}};
}

// The events of the song above at their ticks, worked out by hand from
// the durations: note, velocity.
const std::multiset<std::tuple<uint32_t, int, int>> HandmadeEvents = {
    {0, 60, 79},
    {46, 60, 0},  // quarter C4
    {48, 62, 79},
    {62, 62, 0},  // triplet eighths: 16 ticks, gate 14
    {64, 64, 79},
    {78, 64, 0},
    {80, 65, 79},
    {94, 65, 0},
    {144, 67, 79},
    {236, 67, 0},  // after the rest, G4 sounding
                   // through its tied note
    {240, 66, 79},
    {286, 66, 0},  // F#4
    {288, 60, 79},
    {288, 64, 79},
    {288, 67, 79},  // the chord
    {334, 60, 0},
    {334, 64, 0},
    {334, 67, 0},
};

// Messages of a MIDI byte stream, running status expanded; `starts` gets
// the index of each message's first byte.
std::vector<Message> messagesOf(const std::vector<uint8_t>& bytes,
                                std::vector<size_t>* starts = nullptr) {
  std::vector<Message> out;
  uint8_t running = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (starts) starts->push_back(i);
    if (bytes[i] == 0xF0) {
      Message m;
      while (i < bytes.size() && (m.empty() || m.back() != 0xF7)) m.push_back(bytes[i++]);
      out.push_back(m);
      continue;
    }
    if (bytes[i] & 0x80) running = bytes[i++];
    const int n = (running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0 ? 1 : 2;
    Message m{running};
    for (int k = 0; k < n && i < bytes.size(); ++k) m.push_back(bytes[i++]);
    out.push_back(m);
  }
  return out;
}

struct Exported {
  songtools::Smf smf;
  std::vector<exporttest::MidiLogLine> log;
  int tempo = 120;
};

class MidiExport : public ::testing::Test {
 protected:
  std::string song(const std::string& name, const std::string& text) {
    folder_.write(name, text);
    return folder_.file(name);
  }
  // The export of the song, and the MIDI log of the editor playing it.
  void exportAndPlay(const std::string& path, int fromStep, Exported& out) {
    songtools::ExportRequest request;
    request.command = songtools::ExportRequest::Midi;
    request.song = path;
    request.output = path + ".mid";
    request.fromStep = fromStep;
    ASSERT_EQ(songtools::exportMidi(request), 0);
    std::string error;
    ASSERT_TRUE(songtools::readSmf(exporttest::readBytes(request.output), out.smf, error)) << error;

    exporttest::HeadlessRun run;
    run.song = path;
    run.options.mpu = {host::MidiSinkChoice::Log, ""};
    run.options.midiLog = path + ".midi-log";
    run.fromStep = fromStep;
    run.runOnMs = 120'000;
    ASSERT_EQ(exporttest::runEditorByClicks(run), 0);
    // The Play's own part: from its GS reset (an audition of the start
    // step sends one before).
    out.log = exporttest::readMidiLog(run.options.midiLog);
    for (size_t i = out.log.size(); i-- > 0;) {
      if (!out.log[i].bytes.empty() && out.log[i].bytes[0] == 0xF0) {
        out.log.erase(out.log.begin(), out.log.begin() + long(i));
        break;
      }
    }
  }

  pc98::TemporaryFolder folder_;
};

std::string demoText(const std::string& name) {
  const auto bytes = exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) + "/data/songs/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// Checks the file against the log of the Play and returns the note events
// of the file (tick, note, velocity).
std::multiset<std::tuple<uint32_t, int, int>> checkAgainstPlay(const Exported& e) {
  std::multiset<std::tuple<uint32_t, int, int>> notes;
  EXPECT_EQ(e.smf.format, 0);
  EXPECT_EQ(e.smf.tracks, 1);
  EXPECT_EQ(e.smf.division % 48, 0);
  if (e.smf.events.size() != 1) return notes;
  const auto& track = e.smf.events[0];

  // The file's messages in order; the tempo.
  std::vector<Message> fileMessages;
  std::vector<uint32_t> noteTicks;
  uint32_t tempo = 0;
  for (const songtools::SmfEvent& ev : track) {
    if (ev.status == 0xFF) {
      if (ev.metaType == 0x51 && ev.data.size() == 3)
        tempo = uint32_t(ev.data[0] << 16 | ev.data[1] << 8 | ev.data[2]);
      continue;
    }
    Message m{ev.status};
    m.insert(m.end(), ev.data.begin(), ev.data.end());
    fileMessages.push_back(m);
    if ((ev.status & 0xF0) == 0x90) {
      noteTicks.push_back(ev.tick * 48 / uint32_t(e.smf.division));
      notes.insert({noteTicks.back(), ev.data[0], ev.data[1]});
    }
  }
  EXPECT_EQ(tempo, uint32_t(57'600'000 / e.tempo));
  EXPECT_EQ(track.back().metaType, 0x2F);

  // The log: the reset and the program change at Play (line 0), the
  // groups (a line each), and the 128 note-offs after the playback. The
  // file leaves out what Play sends for rests, note-ons of key 0.
  std::vector<uint8_t> bytes;
  std::vector<size_t> lineOfByte;
  for (size_t l = 0; l < e.log.size(); ++l) {
    bytes.insert(bytes.end(), e.log[l].bytes.begin(), e.log[l].bytes.end());
    lineOfByte.insert(lineOfByte.end(), e.log[l].bytes.size(), l);
  }
  std::vector<size_t> starts;
  std::vector<Message> played = messagesOf(bytes, &starts);
  EXPECT_GE(played.size(), 130u);
  if (played.size() < 130) return notes;
  for (int n = 0; n < 128; ++n) {
    EXPECT_EQ(played[played.size() - 128 + size_t(n)], (Message{played.back()[0], uint8_t(n), 0}));
  }
  played.resize(played.size() - 128);
  std::vector<Message> sounding;
  std::vector<size_t> lines;  // log line of each sounding message
  for (size_t m = 0; m < played.size(); ++m) {
    if ((played[m][0] & 0xF0) == 0x90 && played[m][1] == 0) continue;
    sounding.push_back(played[m]);
    lines.push_back(lineOfByte[starts[m]]);
  }
  EXPECT_EQ(fileMessages, sounding);
  if (fileMessages != sounding || e.log.size() < 2) return notes;

  // Group g (from 0, on log line g + 1) of tick t goes out at interrupt
  // 2t + g.
  const double period = double(sessionTimerClocks(e.tempo)) * 1e6 / 2'457'600.0;  // us
  const int64_t first = e.log[1].microseconds;
  size_t n = 0;
  for (size_t m = 0; m < fileMessages.size(); ++m) {
    if ((fileMessages[m][0] & 0xF0) != 0x90) continue;
    const size_t line = lines[m];
    const double interrupts = 2.0 * noteTicks[n++] + double(line - 1);
    EXPECT_NEAR(double(e.log[line].microseconds - first), interrupts * period, 1.5)
        << "line " << line;
  }
  return notes;
}

// At tempo 120, and at 16, where the timer counts every second interrupt:
// the file's tempo is the one Play keeps.
TEST_F(MidiExport, HandmadeSongHasItsTicksAndPlaysBytes) {
  for (int tempo : {120, 16}) {
    SCOPED_TRACE(tempo);
    Exported e;
    e.tempo = tempo;
    // The editor's load picks the first song of the folder's list.
    const std::string name = tempo == 120 ? "HAND.SDT" : "ASLOW.SDT";
    exportAndPlay(song(name, exporttest::songText(tempo, 0, 5, handmadeSteps())), 0, e);
    EXPECT_EQ(checkAgainstPlay(e), HandmadeEvents);
    // The program change names the song's voice.
    EXPECT_EQ(e.smf.events[0][3].status, 0xC0);
    EXPECT_EQ(e.smf.events[0][3].data, (std::vector<uint8_t>{5}));
  }
}

// Demo songs: a key of one sharp, rests, ties and triplets, tempos 120, 72
// and 96, on channels the files give.
class DemoMidiExport : public MidiExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(DemoMidiExport, FileHoldsWhatPlaySends) {
  const std::string text = demoText(GetParam());
  Exported e;
  e.tempo = std::stoi(text.substr(0, 4));
  exportAndPlay(song(GetParam(), text), 0, e);
  const auto notes = checkAgainstPlay(e);
  EXPECT_GT(notes.size(), 80u);
}

INSTANTIATE_TEST_SUITE_P(Songs, DemoMidiExport,
                         ::testing::Values("MINUET.SDT", "ELISE.SDT", "ETUDE.SDT"));

// An export that makes no picture opens the editor undrawn: not one pixel
// of either page is set, and what Play would make of the song is the same
// as for the drawn editor.
TEST_F(MidiExport, AnUndrawnSessionSetsNoPixelAndPlansTheSame) {
  const std::string path = song("MINUET.SDT", demoText("MINUET.SDT"));
  struct Opened {
    bool anyPixel = false;
    std::vector<uint32_t> stepTimes;
    int64_t interrupts = 0;
    int tempo = 0;
  };
  auto open = [&](songtools::SongSession::Drawing drawing) {
    Opened out;
    songtools::SongSession session;
    songtools::PlayPlan plan;
    std::string error;
    EXPECT_TRUE(session.open(path, {}, 0, {}, drawing, error)) << error;
    EXPECT_TRUE(session.chooseStartStep(40, error) && session.plan(plan, error)) << error;
    pc98::Machine& m = session.machine();
    for (int16_t page : {0, 1}) {
      sessionSelectDrawingPage(page);
      for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = m.plane(p);
        out.anyPixel |= std::any_of(plane, plane + pc98::planeBytes, [](uint8_t b) { return b; });
      }
    }
    out.stepTimes = plan.stepTimes;
    out.interrupts = plan.interrupts;
    out.tempo = plan.settings.tempo;
    return out;
  };
  const Opened drawn = open(songtools::SongSession::Drawing::On);
  const Opened undrawn = open(songtools::SongSession::Drawing::Off);
  EXPECT_TRUE(drawn.anyPixel);
  EXPECT_FALSE(undrawn.anyPixel);
  EXPECT_EQ(undrawn.stepTimes, drawn.stepTimes);
  EXPECT_EQ(undrawn.interrupts, drawn.interrupts);
  EXPECT_EQ(undrawn.tempo, drawn.tempo);
}

// Playing from a step: the key is the one the editor shows once the page
// of the step is on view, whatever key symbols the played range holds.
TEST_F(MidiExport, FromStepPlaysInTheKeyOfItsPage) {
  std::vector<Step> steps{{{KeySignature, 1}}};  // F#: B stays B
  for (int s = 1; s < 61; ++s) steps.push_back({{note(Quarter), 8}});
  steps[48] = {{KeySignature, 2}};  // Bb, on the second page
  const std::string path = song("KEYS.SDT", exporttest::songText(120, 2, 0, steps));
  const struct {
    int from;
    int expectedNote;
  } Cases[] = {{10, 71}, {50, 70}};
  for (const auto& c : Cases) {
    Exported e;
    exportAndPlay(path, c.from, e);
    const auto notes = checkAgainstPlay(e);
    ASSERT_FALSE(notes.empty()) << "from " << c.from;
    EXPECT_EQ(std::get<0>(*notes.begin()), 0u) << "the first step plays at tick 0";
    for (const auto& [tick, n, velocity] : notes) {
      if (velocity) {
        EXPECT_EQ(n, c.expectedNote) << "from " << c.from << " tick " << tick;
      }
    }
    EXPECT_EQ(notes.size(), size_t(2 * (61 - c.from - (c.from <= 48 ? 1 : 0))));
  }
}

// The notation the file keeps beside the notes: the key at the start and
// at each change, a marker where each measure begins (a bar line at the
// start of the song begins none, nor does one after the last note), and
// the end of the track after a closing rest.
TEST_F(MidiExport, KeySignaturesAndBarMarkers) {
  const std::vector<Step> steps{
      {{BarLine1, BarLine1}}, {{KeySignature, 3}},   {{note(Quarter), 14}}, {{note(Quarter), 13}},
      {{BarLine1, BarLine1}}, {{KeySignature, 2}},   {{note(Half), 12}},    {{BarLine2, BarLine2}},
      {{rest(Quarter), 14}},  {{BarLine1, BarLine1}}};
  const std::string path = song("BARS.SDT", exporttest::songText(120, 0, 0, steps));
  using Meta = std::tuple<uint32_t, int, std::string>;  // tick, type, data
  const struct {
    int from;
    std::vector<Meta> metas;
    uint32_t end;
  } Cases[] = {
      {0,
       {{0, 0x59, {2, 0}},
        {0, 0x58, {2, 2, 24, 8}},
        {96, 0x59, {char(0xFF), 0}},
        {96, 0x06, "bar 2"},
        {192, 0x06, "bar 3"},
        {192, 0x58, {1, 2, 24, 8}}},
       240},
      // From a later step the key is the page's (its last key symbol) and
      // stays; the measures keep their numbers.
      {5,
       {{0, 0x59, {char(0xFF), 0}},
        {0, 0x58, {2, 2, 24, 8}},
        {96, 0x06, "bar 3"},
        {96, 0x58, {1, 2, 24, 8}}},
       144},
  };
  for (const auto& c : Cases) {
    Exported e;
    exportAndPlay(path, c.from, e);
    checkAgainstPlay(e);
    std::vector<Meta> metas;
    for (const auto& ev : e.smf.events.at(0)) {
      if (ev.status == 0xFF && (ev.metaType == 0x59 || ev.metaType == 0x06 || ev.metaType == 0x58))
        metas.push_back({ev.tick, ev.metaType, std::string(ev.data.begin(), ev.data.end())});
    }
    EXPECT_EQ(metas, c.metas) << "from " << c.from;
    EXPECT_EQ(e.smf.events[0].back().tick, c.end) << "from " << c.from;
  }
}

// Time signatures where a measure's length changes, as the MusicXML
// export writes them: in quarters, else in the shortest value that makes
// the length; a length no value makes keeps the signature before it, and
// so does a last measure that no bar line closes.
TEST_F(MidiExport, TimeSignaturesWhereTheMeasuresChange) {
  const std::vector<Step> steps{
      {{note(DottedHalf), 14}}, {{BarLine1, BarLine1}},   {{note(DottedEighth), 14}},
      {{note(Quarter), 13}},    {{BarLine1, BarLine1}},   {{makeSymbolCode(Quarter, 0, 0, 1), 12}},
      {{BarLine1, BarLine1}},   {{note(DottedHalf), 12}}, {{BarLine1, BarLine1}},
      {{note(Whole), 11}}};
  Exported e;
  exportAndPlay(song("METER.SDT", exporttest::songText(120, 0, 0, steps)), 0, e);
  std::vector<std::pair<uint32_t, std::string>> meters;
  for (const auto& ev : e.smf.events.at(0)) {
    if (ev.status == 0xFF && ev.metaType == 0x58)
      meters.push_back({ev.tick, std::string(ev.data.begin(), ev.data.end())});
  }
  // 3/4, 7/16, (32 ticks: none), 3/4 again, the open whole note: none.
  const std::vector<std::pair<uint32_t, std::string>> expected{
      {0, {3, 2, 24, 8}}, {144, {7, 4, 6, 8}}, {260, {3, 2, 24, 8}}};
  EXPECT_EQ(meters, expected);
}

// A song beyond the editor's 6,553 events exports whole.
TEST_F(MidiExport, LongSongExportsWhole) {
  std::vector<Step> steps;
  for (int s = 0; s < scoreCapacity; ++s)
    steps.push_back({{note(Sixteenth), 14}, {note(Sixteenth), 12}, {note(Sixteenth), 10}});
  const std::string path = song("LONG.SDT", exporttest::songText(208, 0, 0, steps));
  songtools::ExportRequest request;
  request.command = songtools::ExportRequest::Midi;
  request.song = path;
  request.output = path + ".mid";
  ASSERT_EQ(songtools::exportMidi(request), 0);
  songtools::Smf smf;
  std::string error;
  ASSERT_TRUE(songtools::readSmf(exporttest::readBytes(request.output), smf, error)) << error;
  size_t ons = 0, offs = 0;
  uint32_t last = 0;
  for (const auto& ev : smf.events[0]) {
    if ((ev.status & 0xF0) != 0x90) continue;
    (ev.data[1] ? ons : offs) += 1;
    last = ev.tick;
  }
  EXPECT_GT(2 * (ons + offs) + 1, size_t(compileEditorLimits.events));
  EXPECT_EQ(ons, size_t(3 * scoreCapacity));
  EXPECT_EQ(offs, size_t(3 * scoreCapacity));
  EXPECT_EQ(last, uint32_t(12 * (scoreCapacity - 1) + 10));
}

}  // namespace
