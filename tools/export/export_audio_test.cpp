// tavri-export audio: the sound of the WAV export in the formats the
// extension names, written through libsndfile and read back through it.
// FLAC holds the WAV's samples exactly; the lossy formats keep its length
// and its level; wav is a name for the same command; what a format cannot
// take is refused before anything is played.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>

#include "app/session.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/testing/files.hpp"

namespace {

using exporttest::Step;

struct Sound {
  int rate = 0, channels = 0;
  std::vector<short> samples;
  std::string title, software;  // the file's tags
  double rms() const {
    double sum = 0;
    for (short s : samples) sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
  }
  size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

bool readSound(const std::string& path, Sound& out) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return false;
  out.rate = info.samplerate;
  out.channels = info.channels;
  const char* title = sf_get_string(f, SF_STR_TITLE);
  const char* software = sf_get_string(f, SF_STR_SOFTWARE);
  out.title = title ? title : "";
  out.software = software ? software : "";
  std::vector<short> chunk(4096 * size_t(info.channels));
  sf_count_t n;
  while ((n = sf_readf_short(f, chunk.data(), 4096)) > 0)
    out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + n * info.channels);
  sf_close(f);
  return true;
}

class AudioExport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Step> steps;
    for (int s = 0; s < 8; ++s)
      steps.push_back({{makeSymbolCode(Quarter, 0, 0, 0), uint8_t(14 - s)}});
    folder_.write("SCALE.SDT", exporttest::songText(150, 0, 0, steps));
  }
  int run(songtools::ExportRequest::Command command, const std::string& output, int rate = 48000) {
    songtools::ExportRequest r;
    r.command = command;
    r.song = folder_.file("SCALE.SDT");
    r.output = folder_.file(output);
    r.rate = rate;
    return songtools::exportWav(r);
  }
  pc98::TemporaryFolder folder_;
};

TEST_F(AudioExport, EachFormatHoldsTheSoundOfTheWav) {
  ASSERT_EQ(run(songtools::ExportRequest::Wav, "a.wav"), 0);
  Sound wav;
  ASSERT_TRUE(readSound(folder_.file("a.wav"), wav));
  ASSERT_GT(wav.rms(), 500.0);
  const struct {
    const char* output;
    int rate;
    bool lossless;
  } Cases[] = {
      {"a.flac", 48000, true}, {"a.ogg", 48000, false}, {"a.opus", 48000, false},
      {"a.mp3", 48000, false}, {"b.mp3", 22050, false}, {"a.FLAC", 48000, true},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.output);
    ASSERT_EQ(run(songtools::ExportRequest::Audio, c.output, c.rate), 0);
    Sound s;
    ASSERT_TRUE(readSound(folder_.file(c.output), s));
    EXPECT_EQ(s.rate, c.rate);
    EXPECT_EQ(s.channels, 2);
    // The song's name as the title, the program as the software
    // (libsndfile adds its own name to it; an MP3's ID3 tag of version 1
    // has no place for it).
    EXPECT_EQ(s.title, "SCALE");
    const bool mp3 = std::string(c.output).find(".mp3") != std::string::npos;
    if (!mp3) {
      EXPECT_EQ(s.software.substr(0, 13), "tavri-export ") << s.software;
    }
    if (c.lossless) {
      EXPECT_EQ(s.samples, wav.samples);
      continue;
    }
    // The same length within a tenth of a second (an encoder's padding),
    // the same level within a decibel.
    const double seconds = double(s.frames()) / c.rate, wavSeconds = double(wav.frames()) / 48000;
    EXPECT_NEAR(seconds, wavSeconds, 0.1);
    EXPECT_NEAR(20 * std::log10(s.rms() / wav.rms()), 0.0, 1.0);
    // And an MP3 is the same file every time: an encoder that reads memory
    // it never filled writes another one at each run. (An Ogg stream is
    // given a serial number of its own at each run.)
    if (std::string(c.output).find(".mp3") == std::string::npos) continue;
    ASSERT_EQ(run(songtools::ExportRequest::Audio, std::string("again-") + c.output, c.rate), 0);
    EXPECT_EQ(exporttest::readBytes(folder_.file(std::string("again-") + c.output)),
              exporttest::readBytes(folder_.file(c.output)));
  }
  // audio with .wav and wav with another extension: the same command.
  ASSERT_EQ(run(songtools::ExportRequest::Audio, "b.wav"), 0);
  EXPECT_EQ(exporttest::readBytes(folder_.file("b.wav")),
            exporttest::readBytes(folder_.file("a.wav")));
  ASSERT_EQ(run(songtools::ExportRequest::Wav, "c.flac"), 0);
  Sound flac;
  ASSERT_TRUE(readSound(folder_.file("c.flac"), flac));
  EXPECT_EQ(flac.samples, wav.samples);
  ASSERT_EQ(run(songtools::ExportRequest::Wav, "a.sound"), 0);
  EXPECT_EQ(exporttest::readBytes(folder_.file("a.sound")),
            exporttest::readBytes(folder_.file("a.wav")));
}

TEST_F(AudioExport, WhatAFormatCannotTakeIsRefusedAndLeavesNoFile) {
  const struct {
    const char* output;
    int rate;
  } Cases[] = {{"x.opus", 44100}, {"x.mp3", 96000}, {"x.aiff", 48000}, {"noextension", 48000}};
  for (const auto& c : Cases) {
    EXPECT_EQ(run(songtools::ExportRequest::Audio, c.output, c.rate), songtools::exportBadUsage)
        << c.output;
    EXPECT_TRUE(exporttest::readBytes(folder_.file(c.output)).empty()) << c.output;
  }
}

}  // namespace
