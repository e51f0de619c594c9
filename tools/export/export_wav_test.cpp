// tavri-export wav against the editor's own Play: through the YM2203 the
// export is, sample for sample, the --wav recording of a headless FM Play
// of the same song at the same moments of machine time, from its first
// group on; it ends once the sound has died away. Played by clicks at
// other moments, the editor sounds the same to the ear: the chip's clocks
// run from power-on, so only the samples' fine detail differs. The
// synthesizer's export sounds for as long, and --rate keeps the length and
// the level.
#include <gtest/gtest.h>

#include <cmath>

#include "app/session.hpp"
#include "host/common/audio_mixer.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/play_recording.hpp"
#include "tools/export/testing/files.hpp"
#include "tools/export/testing/headless_play.hpp"

namespace {

using exporttest::Step;
using exporttest::Wav;

constexpr uint16_t note(int kind, int triplet = 0) { return makeSymbolCode(kind, 0, 0, triplet); }

std::string demoText(const std::string& name) {
  const auto bytes = exporttest::readBytes(std::string(TAVRI_SOURCE_DIR) + "/data/songs/" + name);
  return std::string(bytes.begin(), bytes.end());
}

size_t firstAudibleFrame(const Wav& w) {
  for (size_t f = 0; f < w.frames(); ++f) {
    if (w.samples[2 * f] != 0 || w.samples[2 * f + 1] != 0) return f;
  }
  return w.frames();
}

size_t lastAudibleFrame(const Wav& w) {
  for (size_t f = w.frames(); f-- > 0;) {
    if (w.samples[2 * f] != 0 || w.samples[2 * f + 1] != 0) return f;
  }
  return 0;
}

double rms(const Wav& w) {
  double sum = 0;
  for (int16_t s : w.samples) sum += double(s) * s;
  return w.samples.empty() ? 0 : std::sqrt(sum / double(w.samples.size()));
}

class WavExport : public ::testing::Test {
 protected:
  std::string song(const std::string& name, const std::string& text) {
    folder_.write(name, text);
    return folder_.file(name);
  }

  bool exportWav(const std::string& path, const std::string& out, int from = 0,
                 const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"tavri-export", "wav", path, out};
    if (from) args.push_back("--from=" + std::to_string(from));
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    songtools::ExportRequest request;
    std::string error;
    if (!songtools::parseExportArguments(int(argv.size()), argv.data(), request, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return songtools::exportWav(request) == 0;
  }

  // The export through the YM2203 and the recording of a headless FM Play,
  // compared from the first group.
  void compareWithHeadlessPlay(const std::string& path, int from) {
    Wav exported;
    ASSERT_TRUE(exportWav(path, path + ".wav", from));
    ASSERT_TRUE(exporttest::readWav(path + ".wav", exported));
    EXPECT_EQ(exported.rate, 48000);
    EXPECT_EQ(exported.channels, 2);

    exporttest::HeadlessRun run;
    run.song = path;
    run.fromStep = from;
    run.options.wav = path + ".headless.wav";
    run.options.fmLog = path + ".fm-log";
    run.runOnMs = int64_t(exported.frames() / 48) + 2000;
    ASSERT_EQ(exporttest::runEditorHeadless(run), 0);
    Wav played;
    ASSERT_TRUE(exporttest::readWav(run.options.wav, played));

    // The export begins at the first group: the frame of the first
    // register write after the start click.
    int64_t firstGroupUs = -1;
    for (const auto& line : exporttest::readFmLog(run.options.fmLog)) {
      if (line.microseconds >= pc98::toMicroseconds(songtools::exportStartPress)) {
        firstGroupUs = line.microseconds;
        break;
      }
    }
    ASSERT_GE(firstGroupUs, 0);
    const size_t start = firstAudibleFrame(played) - firstAudibleFrame(exported);
    EXPECT_NEAR(double(start), double(firstGroupUs) * 0.048, 1.0);

    ASSERT_GE(played.frames(), start + exported.frames());
    size_t differing = 0, firstDifference = 0;
    for (size_t i = 0; i < exported.samples.size(); ++i) {
      if (exported.samples[i] == played.samples[2 * start + i]) continue;
      if (differing++ == 0) firstDifference = i / 2;
    }
    EXPECT_EQ(differing, 0u) << "first at frame " << firstDifference << " of " << exported.frames();

    // It ends 100 to 110 ms after the sound has died away.
    const size_t silentTail = exported.frames() - 1 - lastAudibleFrame(exported);
    EXPECT_GE(silentTail, 4800u);
    EXPECT_LE(silentTail, 5280u);
  }

  pc98::TemporaryFolder folder_;
};

// Loudness in windows of 10 ms, in dB of full scale.
std::vector<double> loudness(const Wav& w, size_t from, size_t frames) {
  std::vector<double> out;
  for (size_t at = from; at + 480 <= from + frames && at + 480 <= w.frames(); at += 480) {
    double sum = 0;
    for (size_t i = 2 * at; i < 2 * (at + 480); ++i) sum += double(w.samples[i]) * w.samples[i];
    out.push_back(10 * std::log10(sum / 960 / (32768.0 * 32768.0) + 1e-12));
  }
  return out;
}

class DemoWavExport : public WavExport, public ::testing::WithParamInterface<const char*> {};

TEST_P(DemoWavExport, FmSoundsAsTheEditorPlayedByClicks) {
  const std::string path = song(GetParam(), demoText(GetParam()));
  Wav exported, played;
  ASSERT_TRUE(exportWav(path, path + ".wav"));
  ASSERT_TRUE(exporttest::readWav(path + ".wav", exported));
  exporttest::HeadlessRun run;
  run.song = path;
  run.options.wav = path + ".clicks.wav";
  run.runOnMs = int64_t(exported.frames() / 48) + 2000;
  ASSERT_EQ(exporttest::runEditorByClicks(run), 0);
  ASSERT_TRUE(exporttest::readWav(run.options.wav, played));
  const size_t start = firstAudibleFrame(played) - firstAudibleFrame(exported);
  const auto a = loudness(exported, 0, exported.frames());
  const auto b = loudness(played, start, exported.frames());
  ASSERT_EQ(a.size(), b.size());
  size_t compared = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] < -50) continue;
    ++compared;
    EXPECT_NEAR(a[i], b[i], 0.75) << "at " << i * 10 << " ms";
  }
  EXPECT_GT(compared, a.size() / 2);
}

TEST_P(DemoWavExport, FmIsTheHeadlessPlaysRecording) {
  compareWithHeadlessPlay(song(GetParam(), demoText(GetParam())), 0);
}

INSTANTIATE_TEST_SUITE_P(Songs, DemoWavExport,
                         ::testing::Values("MINUET.SDT", "ELISE.SDT", "ETUDE.SDT"));

TEST_F(WavExport, FmFromAStepIsTheHeadlessPlaysRecording) {
  compareWithHeadlessPlay(song("ETUDE.SDT", demoText("ETUDE.SDT")), 20);
}

// A song's FM and synthesizer exports sound for about as long; at 44.1 kHz
// the synthesizer's keeps its length and its level.
TEST_F(WavExport, SynthAndRatesKeepLengthAndLevel) {
  const std::string path = song("MINUET.SDT", demoText("MINUET.SDT"));
  Wav fm, synth, synth44;
  ASSERT_TRUE(exportWav(path, path + ".fm.wav"));
  ASSERT_TRUE(exportWav(path, path + ".synth.wav", 0, {"--synth"}));
  ASSERT_TRUE(exportWav(path, path + ".synth44.wav", 0, {"--synth", "--rate=44100"}));
  ASSERT_TRUE(exporttest::readWav(path + ".fm.wav", fm));
  ASSERT_TRUE(exporttest::readWav(path + ".synth.wav", synth));
  ASSERT_TRUE(exporttest::readWav(path + ".synth44.wav", synth44));

  EXPECT_GT(rms(synth), 100.0);
  EXPECT_LT(firstAudibleFrame(synth), 48u * 20);  // the first note within 20 ms
  // The last notes end together; the two instruments ring on differently.
  EXPECT_NEAR(double(lastAudibleFrame(synth)), double(lastAudibleFrame(fm)), 48000.0 * 1.5);

  EXPECT_EQ(synth44.rate, 44100);
  EXPECT_EQ(synth44.frames(), (synth.frames() * 44100 + 47999) / 48000);
  EXPECT_NEAR(rms(synth44) / rms(synth), 1.0, 0.01);
}

}  // namespace
