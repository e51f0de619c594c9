// tavri-import: a Standard MIDI File as a song of the editor.
//
//   tavri-import SONG.mid OUT.SDT [--track N]
//   tavri-import -h | --help | -V | --version
//
// What did not fit is printed on standard output, a line each with its
// bar and beat; the song is written all the same, in its nearest writable
// form. Exit status 0 when the song was written (or the usage or the
// version printed), 1 when the file could not be read or written, 2 for
// the command line (also when it is empty).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host/common/output_file.hpp"
#include "tools/import/midi_import.hpp"
#include "tools/import/smf_reader.hpp"

namespace {

void complain(const std::string& message) {
  std::fprintf(stderr, "tavri-import: %s\n", message.c_str());
}

constexpr const char* usage =
    "usage: tavri-import SONG.mid OUT.SDT [--track N]\n"
    "       tavri-import -h | --help | -V | --version\n"
    "  a Standard MIDI File (format 0 or 1) quantised onto the editor's grid;\n"
    "  --track N      the track to take (1 = the first); else the first with notes\n"
    "  -h, --help     this text;  -V, --version  the version\n"
    "Options take their value as --name=VALUE or --name VALUE.\n";

}  // namespace

int main(int argc, char** argv) {
  // The usage and the version answer wherever they stand, before anything
  // else on the line is looked at; the usage first when both are asked.
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    help = help || a == "-h" || a == "--help";
    version = version || a == "-V" || a == "--version";
  }
  if (help) {
    std::fputs(usage, stdout);
    return 0;
  }
  if (version) {
    std::printf("tavri-import %s\n", TAVRI_VERSION);
    return 0;
  }
  if (argc < 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::string files[2];
  int fileCount = 0;
  songtools::ImportOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--track" || a.rfind("--track=", 0) == 0) {
      std::string value = a.size() > 7 ? a.substr(8) : "";
      if (a == "--track") {
        if (i + 1 >= argc) {
          complain("--track needs a track number");
          std::fputs(usage, stderr);
          return 2;
        }
        value = argv[++i];
      }
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < 1 || n > 65535) {
        complain("--track takes a track number from 1, not '" + value + "'");
        return 2;
      }
      options.track = int(n);
    } else if (a.rfind("--", 0) == 0) {
      complain("unknown option " + a);
      std::fputs(usage, stderr);
      return 2;
    } else if (fileCount == 2) {
      complain("no further file " + a);
      std::fputs(usage, stderr);
      return 2;
    } else {
      files[fileCount++] = a;
    }
  }
  if (fileCount != 2) {
    complain("a MIDI file and a song file to write are needed");
    std::fputs(usage, stderr);
    return 2;
  }
  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    complain("cannot open " + files[0]);
    return 1;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  songtools::Smf smf;
  std::string error;
  songtools::ImportedSong song;
  if (!songtools::readSmf(bytes, smf, error) || !songtools::importSmf(smf, options, song, error)) {
    complain(files[0] + ": " + error);
    return 1;
  }
  const std::string text = songtools::songFileText(song);
  if (!host::writeOutputFile(files[1], std::vector<uint8_t>(text.begin(), text.end()), error)) {
    complain(error);
    return 1;
  }
  for (const std::string& line : song.report) std::printf("%s\n", line.c_str());
  std::printf("%zu steps written to %s%s\n", song.steps.size(), files[1].c_str(),
              song.report.empty() ? "" : "; what did not fit is listed above");
  return 0;
}
