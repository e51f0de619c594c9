// The command line of tavri-export: what each command takes, and the
// message for what it does not.
#include "tools/export/arguments.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Puts the program name in front because the parser reads the command from argv[1]; an empty line
// thus gives argc 1, the case of no command. The split is at white space, so no argument in these
// tables can contain a space.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out{"tavri-export"};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The argv pointers point into the strings of w, which therefore has to stay alive and unchanged
// until the parser returns.
bool parse(const std::string& line, songtools::ExportRequest& r, std::string& error) {
  const std::vector<std::string> w = words(line);
  std::vector<const char*> argv;
  for (const auto& s : w) argv.push_back(s.c_str());
  return songtools::parseExportArguments(int(argv.size()), argv.data(), r, error);
}

// Each row gives a value for every compared field, so options that are not on the line are checked
// to keep their defaults: step 0, rate 48000, page 1. Rows with the option between or before the
// files show that order does not matter, and 1919 and 40 are the highest step and page accepted.
TEST(ExportArguments, AcceptedLines) {
  using R = songtools::ExportRequest;
  struct Case {
    const char* line;
    R::Command command;
    int from, rate, page;
    bool synth, all;
    const char* soundFont;
  } const Cases[] = {
      {"midi A.SDT a.mid", R::Midi, 0, 48000, 1, false, false, ""},
      {"midi A.SDT a.mid --from 12", R::Midi, 12, 48000, 1, false, false, ""},
      {"midi --from=1919 A.SDT a.mid", R::Midi, 1919, 48000, 1, false, false, ""},
      {"wav A.SDT a.wav --fm --rate=44100", R::Wav, 0, 44100, 1, false, false, ""},
      {"wav A.SDT a.wav --synth", R::Wav, 0, 48000, 1, true, false, ""},
      {"wav A.SDT a.wav --synth=/x/gm.sf2 --from 3", R::Wav, 3, 48000, 1, true, false, "/x/gm.sf2"},
      {"vgm A.SDT a.vgm --from=7", R::Vgm, 7, 48000, 1, false, false, ""},
      {"png A.SDT a.png --page=40", R::Png, 0, 48000, 40, false, false, ""},
      {"png A.SDT a.png --all --scheme=2", R::Png, 0, 48000, 1, false, true, ""},
      // Values as the next argument.
      {"wav A.SDT --rate 22050 a.wav", R::Wav, 0, 22050, 1, false, false, ""},
      {"png A.SDT a.png --page 3 --scheme 1", R::Png, 0, 48000, 3, false, false, ""},
      {"midi A.SDT --data-dir /d a.mid", R::Midi, 0, 48000, 1, false, false, ""},
      {"audio A.SDT a.opus --synth --rate=24000 --from 2", R::Audio, 2, 24000, 1, true, false, ""},
      {"musicxml A.SDT a.musicxml", R::MusicXml, 0, 48000, 1, false, false, ""},
  };
  for (const Case& c : Cases) {
    songtools::ExportRequest r;
    std::string error;
    // The fields mean nothing after a refused line, so a failure here ends the test instead of
    // comparing them.
    ASSERT_TRUE(parse(c.line, r, error)) << c.line << ": " << error;
    EXPECT_EQ(r.command, c.command) << c.line;
    EXPECT_EQ(r.song, "A.SDT") << c.line;
    EXPECT_EQ(r.fromStep, c.from) << c.line;
    EXPECT_EQ(r.rate, c.rate) << c.line;
    EXPECT_EQ(r.page, c.page) << c.line;
    EXPECT_EQ(r.synth, c.synth) << c.line;
    EXPECT_EQ(r.allPages, c.all) << c.line;
    EXPECT_EQ(r.soundFont, c.soundFont) << c.line;
  }
}

// The messages are fragments, looked for anywhere in the error. Several rows sit just outside a
// range: step 1920, rate 7999, page 0. In "--rate --fm" the second word starts with "--" and is
// not taken as the value, so the rate stays empty and is refused; a trailing "--from" has no word
// left to take and gets its own message.
TEST(ExportArguments, RefusedLinesSayWhy) {
  const struct {
    const char* line;
    const char* message;
  } Cases[] = {
      {"", "no command"},
      {"mp3 A.SDT a.mp3", "unknown command mp3"},
      {"midi A.SDT", "takes a song file and an output file"},
      {"midi A.SDT a.mid b.mid", "no further file b.mid"},
      {"midi A.SDT a.mid --rate=44100", "unknown option --rate for midi"},
      {"midi A.SDT a.mid --from", "--from needs a step"},
      {"midi A.SDT a.mid --from=1920", "--from takes a step 0..1919"},
      {"midi A.SDT a.mid --from=-1", "--from takes a step"},
      {"wav A.SDT a.wav --fm --synth", "one of --fm and --synth"},
      {"wav A.SDT a.wav --synth=", "needs a sound font"},
      {"wav A.SDT a.wav --rate=7999", "8000..192000"},
      {"wav A.SDT a.wav --rate=44k", "8000..192000"},
      {"png A.SDT a.png --page=0", "--page takes a page 1..40"},
      {"png A.SDT a.png --page=2 --all", "one of --page and --all"},
      {"png A.SDT a.png --from=2", "unknown option --from for png"},
      {"info A.SDT --data-dir=x", "info takes no option"},
      {"vgm A.SDT a.vgm --data-dir=", "--data-dir needs a folder"},
      {"vgm A.SDT a.vgm --data-dir", "--data-dir needs a folder"},
      {"wav A.SDT a.wav --rate --fm", "--rate takes samples"},  // an option is no value
      {"--help midi", "--help takes nothing after it"},
      {"midi A.SDT a.mid --help", "unknown option --help for midi"},
      {"audio A.SDT a.mp3 --fm --synth", "audio takes one of --fm and --synth"},
      {"musicxml A.SDT a.musicxml --from 3", "unknown option --from for musicxml"},
      {"musicxml A.SDT", "takes a song file and an output file"},
  };
  for (const auto& c : Cases) {
    songtools::ExportRequest r;
    std::string error;
    EXPECT_FALSE(parse(c.line, r, error)) << c.line;
    // The line is streamed with the actual error, so a failing row shows what was said instead. If
    // a line is wrongly accepted, the error is normally still empty and this check fails along
    // with the one above.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.line << ": " << error;
  }
}

// Each word stands alone on its line, the only form in which it is accepted; the refused lines
// above cover a word after --help and --help after a command.
TEST(ExportArguments, HelpAndVersion) {
  using R = songtools::ExportRequest;
  const struct {
    const char* line;
    R::Command command;
  } Cases[] = {{"-h", R::Help}, {"--help", R::Help}, {"-V", R::Version}, {"--version", R::Version}};
  for (const auto& c : Cases) {
    songtools::ExportRequest r;
    std::string error;
    ASSERT_TRUE(parse(c.line, r, error)) << c.line << ": " << error;
    EXPECT_EQ(r.command, c.command) << c.line;
  }
}

}  // namespace
