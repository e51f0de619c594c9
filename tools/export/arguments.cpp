/*
 * Turns the command line of tavri-export into an ExportRequest, and holds the usage text and the
 * messages on standard error. The option reader first splits the arguments into words by
 * ExportOptionTable; parseExportArguments then takes the first word as the command and checks the
 * others against what that command accepts. The same table also produces the option part of the
 * help. Parsing stops at the first error with a message, and the request may then be partly
 * filled, so it is of use only after a true return.
 */
#include "tools/export/arguments.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/session.hpp"
#include "host/common/option_reader.hpp"

namespace songtools {

namespace {

// A whole decimal number within [low, high].
bool parseNumber(const std::string& text, long low, long high, int& value) {
  // At most nine characters keep the number below 1,000,000,000, which fits both a 32-bit long and
  // int, so strtol cannot overflow and the cast loses nothing. The limit counts leading zeros too.
  if (text.empty() || text.size() > 9) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Anything left after the digits refuses the whole text, so "48000Hz" is no number. value is
  // written only on success, which keeps the request's default otherwise.
  if (*end != '\0' || v < low || v > high) return false;
  value = int(v);
  return true;
}

bool commandOf(const std::string& word, ExportRequest::Command& command) {
  // Words match exactly, case included. Help and Version have no entry, since they are reached as
  // options and not as command words.
  static const struct {
    const char* word;
    ExportRequest::Command command;
  } Commands[] = {{"info", ExportRequest::Info},         {"midi", ExportRequest::Midi},
                  {"wav", ExportRequest::Wav},           {"vgm", ExportRequest::Vgm},
                  {"s98", ExportRequest::S98},           {"png", ExportRequest::Png},
                  {"musicxml", ExportRequest::MusicXml}, {"audio", ExportRequest::Audio},
                  {"list", ExportRequest::List}};
  for (const auto& c : Commands) {
    if (word == c.word) {
      command = c.command;
      return true;
    }
  }
  return false;
}

// The options of tavri-export; which command takes which is
// parseExportArguments's.
enum ExportOptionId {
  // The ids count up from 0, which leaves -1 free for an option that is not in the table.
  OptFrom,
  OptFm,
  OptSynth,
  OptRate,
  OptPage,
  OptAll,
  OptScheme,
  OptDataDir,
  OptHelp,
  OptVersion
};

using enum host::OptionValue;

// Read by both the option reader and the help text. A new option needs an id, a row here and a
// branch in parseExportArguments; without the branch it is refused there as unknown.
constexpr host::OptionInfo ExportOptionTable[] = {
    {OptFrom, "--from", nullptr, Required, "STEP",
     "play from step STEP (0 = the first), as a right-click Play"},
    {OptFm, "--fm", nullptr, None, nullptr, "wav, audio: the YM2203 (the default)"},
    {OptSynth, "--synth", nullptr, Optional, "SF2",
     "wav, audio: the built-in GM synthesizer (sound font SF2)"},
    {OptRate, "--rate", nullptr, Required, "HZ", "wav, audio: samples a second (8000..192000)"},
    {OptPage, "--page", nullptr, Required, "N", "png: page N (1..40, default 1)"},
    {OptAll, "--all", nullptr, None, nullptr, "png: every used page, one below the other"},
    {OptScheme, "--scheme", nullptr, Required, "0|1|2",
     "png: display scheme 0, 1 (letter n) or 2 (letter c)"},
    {OptDataDir, "--data-dir", nullptr, Required, "DIR",
     "where TAVRI.GDT and FM.TDT are looked for after the\nsong's folder"},
    {OptHelp, "--help", "-h", None, nullptr, "this text"},
    {OptVersion, "--version", "-V", None, nullptr, "the version"},
};

}  // namespace

void complain(const std::string& message) {
  std::fprintf(stderr, "tavri-export: %s\n", message.c_str());
}

void complainOfUsage(const std::string& message) {
  complain(message);
  complain("run 'tavri-export --help' for the commands and their options");
}

// Only the option list at the end comes from the table. The synopsis and the command descriptions
// are written by hand, so a changed range or default has to be changed in them as well.
std::string exportUsage() {
  return "usage: tavri-export info SONG.SDT\n"
         "       tavri-export midi SONG.SDT OUT.mid [--from STEP]\n"
         "       tavri-export wav  SONG.SDT OUT.wav [--fm | --synth[=SF2]] [--rate=HZ]\n"
         "                         [--from STEP]\n"
         "       tavri-export vgm  SONG.SDT OUT.vgm [--from STEP]\n"
         "       tavri-export s98  SONG.SDT OUT.S98 [--from STEP]\n"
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
         "  s98    the same writes at the same moments as an S98 sound log (version 3)\n"
         "  png    page N (1..40, default 1) as the editor shows it, or --all used pages\n"
         "         one below the other; display scheme 0, 1 (letter n) or 2 (letter c)\n"
         "  audio  as wav, in the format the extension names: WAV, FLAC, Ogg Vorbis,\n"
         "         Ogg Opus or MP3 (wav with such an extension writes that format too)\n"
         "  musicxml  the score as MusicXML 4.0 for score editors: one part on a grand\n"
         "         staff, the notes spelled as the editor shows them\n"
         "  list   the songs of a PC-98 disk image (raw, d88/d98/88d, fdi, hdi, nhd):\n"
         "         size, date and name\n"
         "  SONG.SDT may be IMAGE::NAME.SDT, a song inside a disk image\n"
         "Options (--name VALUE or --name=VALUE; --synth only as --synth=SF2):\n" +
         host::optionHelp(ExportOptionTable, 19, ' ');
}

bool parseExportArguments(int argc, const char* const* argv, ExportRequest& r, std::string& error) {
  // Starts from the defaults, so nothing of an earlier parse stays in a request that is used
  // again.
  r = {};
  const std::vector<host::CommandWord> words = host::readCommandLine(argc, argv, ExportOptionTable);
  // Help and version are settled before a command is looked for, and only as the first word.
  // "--help=x" fails for its value and "-h info" for the word after it; "info -h" comes to the
  // loop below and is refused as an option of info.
  if (!words.empty() && words[0].option &&
      (words[0].option->id == OptHelp || words[0].option->id == OptVersion)) {
    if (words.size() > 1 || words[0].hasValue) {
      error = words[0].name + (words[0].hasValue ? " takes no value" : " takes nothing after it");
      return false;
    }
    r.command = words[0].option->id == OptHelp ? ExportRequest::Help : ExportRequest::Version;
    return true;
  }
  // The order of the tests matters: words[0] may be read only once the list is known not to be
  // empty, and commandOf stores the command as it matches.
  if (words.empty() || words[0].isOption || !commandOf(words[0].text, r.command)) {
    error = words.empty() ? "no command given" : "unknown command " + words[0].text;
    return false;
  }
  const std::string command = words[0].text;
  // These groups decide which options a command takes: --fm, --synth and --rate go with sound,
  // --from with playing, which includes sound.
  const bool sound = r.command == ExportRequest::Wav || r.command == ExportRequest::Audio;
  const bool playing = r.command == ExportRequest::Midi || sound ||
                       r.command == ExportRequest::Vgm || r.command == ExportRequest::S98;
  const bool png = r.command == ExportRequest::Png;
  int files = 0;
  bool soundChosen = false, page = false;
  // Always returns false, so that a refusal sets its message and leaves the parser in one
  // statement.
  auto refuse = [&](const std::string& why) {
    error = why;
    return false;
  };
  for (size_t i = 1; i < words.size(); ++i) {
    const host::CommandWord& w = words[i];
    const std::string& name = w.name;
    const std::string& value = w.value;
    const int id = w.option ? w.option->id : -1;
    if (!w.isOption) {
      // Files count by position, wherever options stand between them: the first is the song, the
      // second the output. Commands that only read take one.
      const bool oneFile = r.command == ExportRequest::Info || r.command == ExportRequest::List;
      if (files == 2 || (files == 1 && oneFile))
        return refuse(command + " takes no further file " + w.text);
      (files == 0 ? r.song : r.output) = w.text;
      ++files;
    } else if (r.command == ExportRequest::Info || r.command == ExportRequest::List) {
      return refuse(command + " takes no option " + name);
    } else if (id == OptDataDir) {
      if (value.empty()) return refuse("--data-dir needs a folder (--data-dir=DIR)");
      r.dataDir = value;
    } else if (id == OptFrom && playing) {
      if (!w.hasValue) return refuse("--from needs a step number");
      // Steps count from 0, so the last one accepted is scoreCapacity - 1. A repeated --from
      // simply overwrites the earlier one.
      if (!parseNumber(value, 0, scoreCapacity - 1, r.fromStep))
        return refuse("--from takes a step 0.." + std::to_string(scoreCapacity - 1) + ", not '" +
                      value + "'");
    } else if ((id == OptFm || id == OptSynth) && sound) {
      // One flag serves both options, so "--fm --fm" is refused just as "--fm --synth" is.
      if (soundChosen) return refuse(command + " takes one of --fm and --synth");
      soundChosen = true;
      if (id == OptFm && w.hasValue) return refuse("--fm takes no value");
      // A bare --synth leaves soundFont empty, which stands for the GM sound font. "--synth="
      // would look the same in the request, so it is refused here, while hasValue still tells them
      // apart.
      if (id == OptSynth && w.hasValue && value.empty())
        return refuse("--synth= needs a sound font file");
      r.synth = id == OptSynth;
      r.soundFont = value;
    } else if (id == OptRate && sound) {
      // Checks the overall range only. A format may take less: exportWav refuses 44100 for Opus,
      // though it passes here.
      if (!parseNumber(value, 8000, 192000, r.rate))
        return refuse("--rate takes samples a second, 8000..192000");
    } else if ((id == OptPage || id == OptAll) && png) {
      // As with the sound options, one flag covers both, so a second --page is refused as well.
      if (page) return refuse("png takes one of --page and --all");
      page = true;
      if (id == OptAll) {
        if (w.hasValue) return refuse("--all takes no value");
        r.allPages = true;
      } else if (!parseNumber(value, 1, pageCount, r.page)) {
        return refuse("--page takes a page 1.." + std::to_string(pageCount));
      }
    } else if (id == OptScheme && png) {
      if (!parseNumber(value, 0, 2, r.scheme)) return refuse("--scheme takes 0, 1 or 2");
    } else {
      // Reached by an option the table does not know (id -1) and by a known one that does not
      // belong to the command, such as --rate with midi.
      return refuse("unknown option " + name + " for " + command);
    }
  }
  // Too many files were refused in the loop, so a mismatch here means that one is lacking. It can
  // be told only after the last word, because a file may follow the options.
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
