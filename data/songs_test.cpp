// The songs that come with the program: they read back, keep the editor's
// rules for a step, hold every kind of symbol between them, and keep their
// metre when played.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/songfile.hpp"
#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "score/song.hpp"

namespace {

using pc98::RecordingMachine;

const std::string dataDir = std::string(TAVRI_SOURCE_DIR) + "/data";

struct DemoSong {
  const char* file;
  int barTicks;  // length of a bar
  int pickup;    // ticks before the first bar line
};
const DemoSong demoSongs[] = {
    {"MINUET.SDT", 144, 0},  // 3/4
    {"ELISE.SDT", 72, 24},   // 3/8 with a sixteenth-note pair before the first bar
    {"ETUDE.SDT", 192, 0},   // 4/4
};

// The Score lives on the heap of one machine; each read is served by a
// machine over the folder that holds the file.
class Songs : public ::testing::Test {
 protected:
  void SetUp() override {
    attachMachine(&heap_);
    ASSERT_TRUE(scoreCreate());
  }
  void TearDown() override { scoreRelease(); }

  bool read(const std::string& folder, const char* file, SongHeader& header) {
    RecordingMachine files(folder);
    attachMachine(&files);
    const bool ok = songFileRead(file, score.code, score.place, header) == 0;
    attachMachine(&heap_);
    return ok;
  }

  RecordingMachine heap_;
};

// The start of every step when played from the first step: a step lasts
// until the first of the sounding symbols ends (the eight voice timers of
// the step tables), and a step of bar lines, ties or keys takes no time.
std::vector<int> stepStarts(int length) {
  std::vector<int> starts;
  int timers[slotsPerStep] = {}, pending[slotsPerStep] = {}, now = 0;
  for (int s = 0; s < length; ++s) {
    starts.push_back(now);
    int k = 0;
    for (int i = 0; i < slotsPerStep; ++i)
      if (score.code[s][i])
        pending[k++] = stepLength(codeKind(score.code[s][i]), codeTriplet(score.code[s][i]));
    bool any = false;
    for (int p : pending) any = any || p;
    if (!any) continue;
    for (int& t : timers) {
      if (t) continue;
      for (int& p : pending)
        if (p) {
          t = p;
          p = 0;
          break;
        }
    }
    int step = 0;
    for (int t : timers)
      if (t && (!step || t < step)) step = t;
    for (int& t : timers)
      if (t) t -= step;
    now += step;
  }
  return starts;
}

TEST_F(Songs, EachSongKeepsTheRulesOfAStep) {
  for (const DemoSong& song : demoSongs) {
    SCOPED_TRACE(song.file);
    SongHeader header{0, -1, -1};
    ASSERT_TRUE(read(dataDir + "/songs", song.file, header));
    EXPECT_GE(header.tempo, tempoMinimum);
    EXPECT_LE(header.tempo, tempoMaximum);
    EXPECT_EQ(header.channel, 0);
    const int length = songLength();
    ASSERT_GT(length, 0);
    for (int s = 0; s < length; ++s) {
      std::set<int> positions;
      int symbols = 0;
      for (int i = 0; i < slotsPerStep; ++i) {
        const uint16_t code = score.code[s][i];
        const uint8_t place = score.place[s][i];
        if (!code) continue;
        ++symbols;
        const int kind = codeKind(code);
        EXPECT_TRUE((kind >= Whole && kind <= BarLine2) || kind == KeySignature) << "step " << s;
        EXPECT_TRUE(positions.insert(placePosition(place)).second)
            << "two symbols at one position, step " << s;
        EXPECT_LE(placeVariant(place), 2) << "step " << s;
        EXPECT_NE(codeOctaveShift(code), 3) << "step " << s;
        if (kind == BarLine1 || kind == BarLine2 || kind == KeySignature) {
          EXPECT_EQ(i, 0) << "a bar line or key stands in slot 0, step " << s;
          EXPECT_EQ(code, kind) << "step " << s;
          if (kind == KeySignature) {
            EXPECT_LT(place, keyCount) << "step " << s;
          } else {
            EXPECT_EQ(place, kind) << "step " << s;
          }
        } else {
          EXPECT_LT(placePosition(place), pitchPositions) << "step " << s;
        }
      }
      const int kind0 = codeKind(score.code[s][0]);
      if (kind0 == BarLine1 || kind0 == BarLine2 || kind0 == KeySignature) {
        EXPECT_EQ(symbols, 1) << "a bar line or key stands alone, step " << s;
      }
    }
  }
}

TEST_F(Songs, TogetherTheyUseEverySymbolAndModifier) {
  std::set<int> kinds, accidentals, octaves, variants, forms;
  bool triplet = false;
  for (const DemoSong& song : demoSongs) {
    SongHeader header;
    ASSERT_TRUE(read(dataDir + "/songs", song.file, header)) << song.file;
    for (int s = 0; s < songLength(); ++s)
      for (int i = 0; i < slotsPerStep; ++i) {
        const uint16_t code = score.code[s][i];
        if (!code) continue;
        kinds.insert(codeKind(code));
        accidentals.insert(codeAccidental(code));
        octaves.insert(codeOctaveShift(code));
        triplet = triplet || codeTriplet(code);
        if (isNoteKind(codeKind(code))) {
          variants.insert(placeVariant(score.place[s][i]));
          forms.insert(placeStemDown(score.place[s][i]));
        }
      }
  }
  for (int kind = Whole; kind <= BarLine2; ++kind)
    EXPECT_TRUE(kinds.count(kind)) << "kind " << kind;
  EXPECT_TRUE(kinds.count(KeySignature));
  EXPECT_EQ(accidentals, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(octaves, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(variants, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(forms, (std::set<int>{0, 1}));
  EXPECT_TRUE(triplet);
}

TEST_F(Songs, BarLinesFallOnWholeBars) {
  for (const DemoSong& song : demoSongs) {
    SCOPED_TRACE(song.file);
    SongHeader header;
    ASSERT_TRUE(read(dataDir + "/songs", song.file, header));
    const int length = songLength();
    const std::vector<int> starts = stepStarts(length);
    int bars = 0;
    for (int s = 0; s < length; ++s) {
      const int kind = codeKind(score.code[s][0]);
      if (kind != BarLine1 && kind != BarLine2) continue;
      ++bars;
      EXPECT_EQ((starts[s] - song.pickup) % song.barTicks, 0) << "bar line at step " << s;
    }
    EXPECT_GT(bars, 1);
    EXPECT_EQ(codeKind(score.code[length - 1][0]), BarLine2)
        << "the song ends with the closing bar";
  }
}

// The save command's new-name entry: loading it gives an empty song.
TEST_F(Songs, TheNewNameEntryIsAnEmptySong) {
  // The host name is UTF-8; the program's literal below is Shift-JIS.
  std::ifstream in(dataDir + reinterpret_cast<const char*>(u8"/新規.SDT"), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, " 120   0   0\r\n");
  SongHeader header{60, 3, 7};
  ASSERT_TRUE(read(dataDir, "新規.SDT", header));
  EXPECT_EQ(songLength(), 0);
  EXPECT_EQ(header.tempo, 120);
  EXPECT_EQ(header.channel, 0);
  EXPECT_EQ(header.voice, 0);
}

}  // namespace
