#include "tools/export/arguments.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/session.hpp"

namespace songtools {

namespace {

// A whole decimal number within [low, high].
bool parseNumber(const std::string& text, long low, long high, int& value) {
  if (text.empty() || text.size() > 9) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  value = int(v);
  return true;
}

bool commandOf(const std::string& word, ExportRequest::Command& command) {
  static const struct {
    const char* word;
    ExportRequest::Command command;
  } Commands[] = {{"info", ExportRequest::Info},
                  {"midi", ExportRequest::Midi},
                  {"wav", ExportRequest::Wav},
                  {"vgm", ExportRequest::Vgm},
                  {"png", ExportRequest::Png},
                  {"musicxml", ExportRequest::MusicXml},
                  {"audio", ExportRequest::Audio},
                  {"list", ExportRequest::List}};
  for (const auto& c : Commands) {
    if (word == c.word) {
      command = c.command;
      return true;
    }
  }
  return false;
}

// The options whose value may also come as the next argument.
bool takesValue(const std::string& name) {
  return name == "--data-dir" || name == "--from" || name == "--rate" || name == "--page" ||
         name == "--scheme";
}

}  // namespace

void complain(const std::string& message) {
  std::fprintf(stderr, "tavri-export: %s\n", message.c_str());
}

std::string exportUsage() {
  return "usage: tavri-export info SONG.SDT\n"
         "       tavri-export midi SONG.SDT OUT.mid [--from STEP]\n"
         "       tavri-export wav  SONG.SDT OUT.wav [--fm | --synth[=SF2]] [--rate=HZ]\n"
         "                         [--from STEP]\n"
         "       tavri-export vgm  SONG.SDT OUT.vgm [--from STEP]\n"
         "       tavri-export png  SONG.SDT OUT.png [--page=N | --all] [--scheme=0|1|2]\n"
         "       tavri-export musicxml SONG.SDT OUT.musicxml\n"
         "       tavri-export audio SONG.SDT OUT.{wav,flac,ogg,opus,mp3} [the options of wav]\n"
         "       tavri-export list IMAGE[::FOLDER]\n"
         "       tavri-export -h | --help | -V | --version\n"
         "  info   the header, the length and the symbols of a song file\n"
         "  midi   a Standard MIDI File (format 0) of what Play sends, on the score's grid\n"
         "  wav    the song as Play sounds it: the YM2203 (--fm, the default) or the\n"
         "         built-in GM synthesizer (--synth, with a sound font of your choice);\n"
         "         48,000 samples a second unless --rate=HZ (8000..192000)\n"
         "  vgm    the YM2203 register writes of the FM playback as a VGM file\n"
         "  png    page N (1..40, default 1) as the editor shows it, or --all used pages\n"
         "         one below the other; display scheme 0, 1 (letter n) or 2 (letter c)\n"
         "  audio  as wav, in the format the extension names: WAV, FLAC, Ogg Vorbis,\n"
         "         Ogg Opus or MP3 (wav with such an extension writes that format too)\n"
         "  musicxml  the score as MusicXML 4.0 for score editors: one part on a grand\n"
         "         staff, the notes spelled as the editor shows them\n"
         "  list   the songs of a PC-98 disk image (raw, d88/d98/88d, fdi, hdi, nhd):\n"
         "         size, date and name\n"
         "  SONG.SDT may be IMAGE::NAME.SDT, a song inside a disk image\n"
         "  --from STEP      play from step STEP (0 = the first), as a right-click Play\n"
         "  --data-dir=DIR   where TAVRI.GDT and FM.TDT are looked for after the song's folder\n"
         "  -h, --help       this text;  -V, --version  the version\n"
         "Options take their value as --name=VALUE or --name VALUE (--synth only as\n"
         "--synth=SF2).\n";
}

bool parseExportArguments(int argc, const char* const* argv, ExportRequest& r, std::string& error) {
  r = {};
  if (argc >= 2) {
    const std::string first = argv[1];
    if (first == "-h" || first == "--help" || first == "-V" || first == "--version") {
      if (argc > 2) {
        error = first + " takes nothing after it";
        return false;
      }
      r.command = first == "-h" || first == "--help" ? ExportRequest::Help : ExportRequest::Version;
      return true;
    }
  }
  if (argc < 2 || !commandOf(argv[1], r.command)) {
    error = argc < 2 ? "no command given" : std::string("unknown command ") + argv[1];
    return false;
  }
  const std::string command = argv[1];
  const bool sound = r.command == ExportRequest::Wav || r.command == ExportRequest::Audio;
  const bool playing = r.command == ExportRequest::Midi || sound || r.command == ExportRequest::Vgm;
  int files = 0;
  bool soundChosen = false, page = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
    bool hasValue = eq != std::string::npos;
    // --name value as well as --name=value, for the options that need one.
    if (!hasValue && takesValue(name) && i + 1 < argc &&
        std::string(argv[i + 1]).rfind("--", 0) != 0) {
      value = argv[++i];
      hasValue = true;
    }
    auto refuse = [&](const std::string& why) {
      error = why;
      return false;
    };
    if (a.rfind("--", 0) != 0) {
      const bool oneFile = r.command == ExportRequest::Info || r.command == ExportRequest::List;
      if (files == 2 || (files == 1 && oneFile))
        return refuse(command + " takes no further file " + a);
      (files == 0 ? r.song : r.output) = a;
      ++files;
    } else if (r.command == ExportRequest::Info || r.command == ExportRequest::List) {
      return refuse(command + " takes no option " + name);
    } else if (name == "--data-dir") {
      if (value.empty()) return refuse("--data-dir needs a folder (--data-dir=DIR)");
      r.dataDir = value;
    } else if (name == "--from" && playing) {
      const std::string step = value;
      if (!hasValue) return refuse("--from needs a step number");
      if (!parseNumber(step, 0, scoreCapacity - 1, r.fromStep))
        return refuse("--from takes a step 0.." + std::to_string(scoreCapacity - 1) + ", not '" +
                      step + "'");
    } else if ((name == "--fm" || name == "--synth") && sound) {
      if (soundChosen) return refuse(command + " takes one of --fm and --synth");
      soundChosen = true;
      if (name == "--fm" && hasValue) return refuse("--fm takes no value");
      if (name == "--synth" && hasValue && value.empty())
        return refuse("--synth= needs a sound font file");
      r.synth = name == "--synth";
      r.soundFont = value;
    } else if (name == "--rate" && sound) {
      if (!parseNumber(value, 8000, 192000, r.rate))
        return refuse("--rate takes samples a second, 8000..192000");
    } else if ((name == "--page" || name == "--all") && r.command == ExportRequest::Png) {
      if (page) return refuse("png takes one of --page and --all");
      page = true;
      if (name == "--all") {
        if (hasValue) return refuse("--all takes no value");
        r.allPages = true;
      } else if (!parseNumber(value, 1, pageCount, r.page)) {
        return refuse("--page takes a page 1.." + std::to_string(pageCount));
      }
    } else if (name == "--scheme" && r.command == ExportRequest::Png) {
      if (!parseNumber(value, 0, 2, r.scheme)) return refuse("--scheme takes 0, 1 or 2");
    } else {
      return refuse("unknown option " + name + " for " + command);
    }
  }
  const int needed = r.command == ExportRequest::Info || r.command == ExportRequest::List ? 1 : 2;
  if (files != needed) {
    error = r.command == ExportRequest::List
                ? "list takes a disk image"
                : command + " takes a song file" + (needed == 1 ? "" : " and an output file");
    return false;
  }
  return true;
}

}  // namespace songtools
