// The command line of tavri-export:
//
//   tavri-export info SONG.SDT
//   tavri-export midi SONG.SDT OUT.mid [--from STEP]
//   tavri-export wav  SONG.SDT OUT.wav [--fm | --synth[=SF2]] [--rate=HZ] [--from STEP]
//   tavri-export audio SONG.SDT OUT.{wav,flac,ogg,opus,mp3} [the options of wav]
//   tavri-export vgm  SONG.SDT OUT.vgm [--from STEP]
//   tavri-export s98  SONG.SDT OUT.S98 [--from STEP]
//   tavri-export png  SONG.SDT OUT.png [--page=N | --all] [--scheme=0|1|2]
//   tavri-export musicxml SONG.SDT OUT.musicxml
//   tavri-export list IMAGE[::FOLDER]
//
// SONG.SDT may be IMAGE::NAME.SDT (or IMAGE::FOLDER/NAME.SDT), a song inside
// a PC-98 disk image.
//   tavri-export -h | --help | -V | --version
//
// and --data-dir=DIR with every command but info: where TAVRI.GDT and
// FM.TDT are looked for after the song's folder. STEP counts from 0, as
// the Play command's "MAKE STEP" count shows the steps; N from 1, as the
// header shows the pages.
#pragma once

#include <string>

namespace songtools {

struct ExportRequest {
  enum Command {
    Info,
    Midi,
    Wav,
    Vgm,
    Png,
    MusicXml,
    Audio,
    List,
    S98,
    Help,
    Version
  } command = Info;
  std::string song;       // host path of the .SDT file (list: of the disk image)
  std::string output;     // file to write
  int fromStep = 0;       // step Play starts from
  bool synth = false;     // wav: the built-in synthesizer instead of the YM2203
  std::string soundFont;  // wav --synth=SF2 ("" = the GM sound font)
  int rate = 48000;       // wav: samples a second
  int page = 1;           // png: 1..40
  bool allPages = false;  // png: every used page, one below the other
  int scheme = 0;         // png: display scheme 0, 1 (letter n) or 2 (letter c)
  std::string dataDir;    // "" = the installed data
};

// false with a message for anything the command does not take. -h,
// --help, -V and --version alone give Help and Version. The options are
// read by the option reader (host/common/option_reader.hpp) with the
// table of arguments.cpp: their value as --name=VALUE or as --name VALUE,
// "--" the end of the options (a file named "-x" then goes after it), an
// argument beginning with '-' an option, "-" a file (standard output).
bool parseExportArguments(int argc, const char* const* argv, ExportRequest& request,
                          std::string& error);

std::string exportUsage();

// "tavri-export: " and the message, on standard error.
void complain(const std::string& message);
// A bad command line's message, and a line pointing at --help.
void complainOfUsage(const std::string& message);

constexpr int exportFailed = 1;    // the song or an output could not be read or written
constexpr int exportBadUsage = 2;  // the command line

}  // namespace songtools
