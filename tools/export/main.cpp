// tavri-export: songs outside the editor.
//   tavri-export info SONG.SDT    header, length and the symbols of a song file
//   tavri-export png SONG.SDT OUT.png [--page=N] [--scheme=0|1|2] [--data-dir=DIR]
//                                 a page of the song as the editor shows it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/hardware.hpp"
#include "app/songfile.hpp"
#include "machine/sjis.hpp"
#include "score/song.hpp"
#include "tools/export/page_picture.hpp"
#include "tools/export/tool_machine.hpp"

namespace {

void usage() {
  std::fprintf(stderr,
               "usage: tavri-export info SONG.SDT\n"
               "       tavri-export png SONG.SDT OUT.png [--page=N] [--scheme=0|1|2] [--data-dir=DIR]\n"
               "  info   print the header, the length and the symbols of a song file\n"
               "  png    write page N (1..40, default 1) of the song as the editor shows it,\n"
               "         in display scheme 0 (default), 1 (letter n) or 2 (letter c)\n");
}

// Splits a host path into its folder and the Shift-JIS name the DOS
// services take.
bool splitSongPath(const std::string& path, std::string& folder, std::string& dosName) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  auto name = pc98::utf8ToSjis(slash == std::string::npos ? path : path.substr(slash + 1));
  if (!name || name->empty()) return false;
  dosName = *name;
  return true;
}

int info(const std::string& path) {
  std::string folder, dosName;
  if (!splitSongPath(path, folder, dosName)) {
    std::fprintf(stderr, "tavri-export: '%s' is no song file name\n", path.c_str());
    return 2;
  }
  host::ToolMachine tool(folder);
  attachMachine(&tool);
  if (!scoreCreate()) {
    std::fprintf(stderr, "tavri-export: out of memory\n");
    return 1;
  }
  SongHeader header;
  if (songFileRead(dosName.c_str(), score.code, score.place, header) != 0) {
    std::fprintf(stderr, "tavri-export: cannot open %s\n", path.c_str());
    scoreRelease();
    return 1;
  }
  const int length = songLength();
  int notes = 0, rests = 0, ties = 0, barLines = 0, keys = 0, other = 0;
  for (int s = 0; s < length; ++s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      const int kind = codeKind(score.code[s][i]);
      if (score.code[s][i] == 0) continue;
      if (isNoteKind(kind)) ++notes;
      else if (isRestKind(kind)) ++rests;
      else if (kind == Tie) ++ties;
      else if (kind == BarLine1 || kind == BarLine2) ++barLines;
      else if (kind == KeySignature) ++keys;
      else ++other;
    }
  }
  std::printf("tempo %d, channel %d, voice %d\n", header.tempo, header.channel + 1,
              header.voice + 1);
  std::printf("length %d steps, %d page%s\n", length, (length + stepsPerPage - 1) / stepsPerPage,
              (length + stepsPerPage - 1) / stepsPerPage == 1 ? "" : "s");
  std::printf("notes %d, rests %d, ties %d, bar lines %d, key signatures %d", notes, rests, ties,
              barLines, keys);
  if (other) std::printf(", other symbols %d", other);
  std::printf("\n");
  scoreRelease();
  return 0;
}

// A whole decimal number within [low, high].
bool parseNumber(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < low || v > high) return false;
  value = int(v);
  return true;
}

int png(int argc, char** argv) {
  host::PagePictureRequest request;
  int files = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--page=", 0) == 0) {
      if (!parseNumber(a.c_str() + 7, 1, pageCount, request.page)) {
        std::fprintf(stderr, "tavri-export: --page takes a page 1..%d\n", pageCount);
        return 2;
      }
    } else if (a.rfind("--scheme=", 0) == 0) {
      if (!parseNumber(a.c_str() + 9, 0, 2, request.scheme)) {
        std::fprintf(stderr, "tavri-export: --scheme takes 0, 1 or 2\n");
        return 2;
      }
    } else if (a.rfind("--data-dir=", 0) == 0) {
      request.dataDir = a.substr(11);
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "tavri-export: unknown option %s\n", a.c_str());
      return 2;
    } else if (files == 0) {
      request.song = a, ++files;
    } else if (files == 1) {
      request.picture = a, ++files;
    } else {
      usage();
      return 2;
    }
  }
  if (files != 2) {
    usage();
    return 2;
  }
  return host::writePagePicture(request);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return info(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "png") == 0) return png(argc, argv);
  usage();
  return 2;
}
