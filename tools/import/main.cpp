// tavri-import: a Standard MIDI File or a MusicXML score as a song of
// the editor.
//
//   tavri-import SONG.mid OUT.SDT [--track N] [--channel N]
//   tavri-import SCORE.musicxml|.xml|.mxl OUT.SDT [--part N]
//   tavri-import INPUT IMAGE::[FOLDER/]OUT.SDT [options]
//   tavri-import -h | --help | -V | --version
//
// What did not fit is printed on standard output, a line each with its
// bar and beat; the song is written all the same, in its nearest writable
// form. A song inside a disk image is saved there as the editor saves it
// with --disk-write. Exit status 0 when the song was written (or the usage
// or the version printed), 1 when the file could not be read or written (a
// read-only song is not replaced), 2 for the command line (also when it is
// empty), for an output that is the MIDI file itself and for a disk image
// that cannot be served. The song is written as tavri-export writes
// (tools/common/tool_output.hpp). A file named .musicxml, .xml or .mxl is
// read as a score, any other as a MIDI file.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/common/option_reader.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/dos_names.hpp"
#include "machine/dos/image_folder.hpp"
#include "tools/common/song_paths.hpp"
#include "tools/common/tool_output.hpp"
#include "tools/import/midi_import.hpp"
#include "tools/import/musicxml_import.hpp"
#include "tools/import/musicxml_reader.hpp"
#include "tools/import/smf_reader.hpp"

namespace {

void complain(const std::string& message) {
  std::fprintf(stderr, "tavri-import: %s\n", message.c_str());
}

// The folder of a disk image a song goes into, opened for writing, and
// the song's DOS name there. false with a message (the image, its folder
// or the name unusable); nothing is written.
bool openImageFolder(const std::string& path, std::shared_ptr<pc98::ImageFolder>& folder,
                     std::string& dosName, std::string& error) {
  songtools::SongPath where;
  if (!songtools::splitSongPath(path, where, error)) return false;
  std::string shortName;
  if (!pc98::dosParseName(where.dosName) || !pc98::fatShortName(where.dosName, shortName)) {
    error = "'" + path + "': DOS can make no file name of it";
    return false;
  }
  where.disk.writable = true;
  folder = pc98::ImageFolder::open(where.disk, error);
  dosName = where.dosName;
  return folder != nullptr;
}

// The song saved into the image's folder as the editor's save does it:
// written whole under a name of its own beside the old song, committed and
// renamed over it, each step reaching the image file only when the file
// system inside is whole. A name that is a read-only file or a folder of
// the image is refused before anything is written, so that every failure
// leaves the image as it was. false with a message.
bool writeIntoImage(const std::shared_ptr<pc98::ImageFolder>& folder, const std::string& path,
                    const std::string& dosName, const std::string& text, std::string& error) {
  std::string wanted, shortName;
  pc98::fatShortName(dosName, wanted);
  for (const pc98::DosEntry& e : folder->list()) {
    if (!pc98::fatShortName(e.sjisName, shortName) || shortName != wanted) continue;
    if (e.attributes & 0x19) {  // read-only, a volume label, a folder
      error = path + " cannot be replaced: it is " +
              (e.attributes & 0x10   ? "a folder"
               : e.attributes & 0x08 ? "the disk's label"
                                     : "read-only") +
              " on the disk";
      return false;
    }
  }
  pc98::Dos dos(pc98::DosConfig{});
  dos.serve(folder);
  auto failed = [&](const char* step) {
    const std::string why = folder->lastError();
    error = path + ": " + step + (why.empty() ? "" : ": " + why);
    return false;
  };
  char temporary[13];
  const int handle = dos.createUnique(temporary);
  if (handle < 0) return failed("no file can be made on the disk");
  bool ok = dos.write(handle, text.data(), int(text.size())) == int(text.size());
  ok = ok && dos.commit(handle) == 0;
  if (!ok) failed("the song cannot be written");
  if (dos.close(handle) != 0 && ok) ok = failed("the song cannot be written");
  if (ok && dos.rename(temporary, dosName.c_str()) != 0) ok = failed("the song cannot be named");
  if (!ok) dos.remove(temporary);
  return ok;
}

enum ImportOptionId { OptTrack, OptChannel, OptPart, OptHelp, OptVersion };

constexpr host::OptionInfo ImportOptionTable[] = {
    {OptTrack, "--track", nullptr, host::OptionValue::Required, "N",
     "a MIDI file's track to take (1 = the first); else every track"},
    {OptChannel, "--channel", nullptr, host::OptionValue::Required, "N",
     "a MIDI file's channel to take (1..16); else every channel"},
    {OptPart, "--part", nullptr, host::OptionValue::Required, "N",
     "a score's part to take (1 = the first); else every part"},
    {OptHelp, "--help", "-h", host::OptionValue::None, nullptr, "this text"},
    {OptVersion, "--version", "-V", host::OptionValue::None, nullptr, "the version"},
};

std::string usage() {
  return "usage: tavri-import SONG.mid OUT.SDT [--track N] [--channel N]\n"
         "       tavri-import SCORE.musicxml|.xml|.mxl OUT.SDT [--part N]\n"
         "       tavri-import INPUT IMAGE::[FOLDER/]OUT.SDT [options]\n"
         "       tavri-import -h | --help | -V | --version\n"
         "  a Standard MIDI File (format 0 or 1) quantised onto the editor's grid, or\n"
         "  a MusicXML score (.mxl compressed) with its spelling, every part merged\n"
         "  onto the grand staff; IMAGE::OUT.SDT the song saved into a PC-98 disk image\n" +
         host::optionHelp(ImportOptionTable, 17, ' ') +
         "Options take their value as --name=VALUE or --name VALUE; -- ends them.\n";
}

// Whether a file is read as a MusicXML score: by its name.
bool isScoreFile(const std::string& path) {
  std::string lower;
  for (char c : path) lower += char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* e : {".musicxml", ".xml", ".mxl"}) {
    const size_t n = std::strlen(e);
    if (lower.size() > n && lower.compare(lower.size() - n, n, e) == 0) return true;
  }
  return false;
}

// A number option's value from 1; false with the message for the usage.
bool numberFrom1(const host::CommandWord& w, const char* what, int& out, std::string& message) {
  const std::string name = w.option->name;
  if (!w.hasValue) {
    message = name + " needs a " + what + " number";
    return false;
  }
  char* end = nullptr;
  const long n = std::strtol(w.value.c_str(), &end, 10);
  if (w.value.empty() || *end != '\0' || n < 1 || n > 65535) {
    message = name + " takes a " + what + " number from 1, not '" + w.value + "'";
    return false;
  }
  out = int(n);
  return true;
}

// A bad command line's message, and a line pointing at --help.
int badUsage(const std::string& message) {
  complain(message);
  complain("run 'tavri-import --help' for the usage");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<host::CommandWord> words = host::readCommandLine(argc, argv, ImportOptionTable);
  // The usage and the version answer wherever they stand, before anything
  // else on the line is looked at; the usage first when both are asked.
  bool help = false, version = false;
  for (const host::CommandWord& w : words) {
    help = help || (w.option && w.option->id == OptHelp);
    version = version || (w.option && w.option->id == OptVersion);
  }
  if (help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (version) {
    std::printf("tavri-import %s\n", TAVRI_VERSION);
    return 0;
  }
  if (argc < 2) {
    std::fputs(usage().c_str(), stderr);
    return 2;
  }
  std::string files[2];
  int fileCount = 0;
  songtools::ImportOptions options;
  songtools::MusicXmlImportOptions scoreOptions;
  bool trackGiven = false, partGiven = false;
  for (const host::CommandWord& w : words) {
    std::string message;
    if (w.option && w.option->id == OptTrack) {
      if (!numberFrom1(w, "track", options.track, message)) return badUsage(message);
      trackGiven = true;
    } else if (w.option && w.option->id == OptChannel) {
      if (!numberFrom1(w, "channel", options.channel, message)) return badUsage(message);
      if (options.channel > 16)
        return badUsage("--channel takes a channel number from 1 to 16, not '" + w.value + "'");
      trackGiven = true;
    } else if (w.option && w.option->id == OptPart) {
      if (!numberFrom1(w, "part", scoreOptions.part, message)) return badUsage(message);
      partGiven = true;
    } else if (w.isOption) {
      return badUsage("unknown option " + w.text);
    } else if (fileCount == 2) {
      return badUsage("no further file " + w.text);
    } else {
      files[fileCount++] = w.text;
    }
  }
  if (fileCount != 2) return badUsage("a MIDI file or a score and a song file to write are needed");
  const bool isScore = isScoreFile(files[0]);
  if (isScore && trackGiven)
    return badUsage("--track and --channel are for MIDI files; a score takes --part");
  if (!isScore && partGiven)
    return badUsage("--part is for scores; a MIDI file takes --track or --channel");
  if (songtools::outputIsInput(files[0], songtools::hostFileOf(files[1]))) {
    complain(files[1] + (isScore ? " is the score itself" : " is the MIDI file itself") +
             ": choose another output");
    return songtools::exitOutputIsInput;
  }
  // A disk image that cannot be served is told before anything is read.
  std::shared_ptr<pc98::ImageFolder> image;
  std::string dosName, error;
  if (songtools::inDiskImage(files[1]) && !openImageFolder(files[1], image, dosName, error)) {
    complain(error);
    return 2;
  }
  std::ifstream in(files[0], std::ios::binary);
  if (!in) {
    complain("cannot open " + files[0]);
    return 1;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  songtools::ImportedSong imported;
  bool read = false;
  if (isScore) {
    songtools::XmlScore xml;
    read = songtools::readMusicXml(bytes, xml, error) &&
           songtools::importMusicXml(xml, scoreOptions, imported, error);
  } else {
    songtools::Smf smf;
    read = songtools::readSmf(bytes, smf, error) &&
           songtools::importSmf(smf, options, imported, error);
  }
  if (!read) {
    complain(files[0] + ": " + error);
    return 1;
  }
  const std::string text = songtools::songFileText(imported);
  if (image ? !writeIntoImage(image, files[1], dosName, text, error)
            : !songtools::writeToolOutput(files[1], std::vector<uint8_t>(text.begin(), text.end()),
                                          error)) {
    complain(error);
    return 1;
  }
  for (const std::string& line : imported.report) std::printf("%s\n", line.c_str());
  std::printf("%zu steps written to %s%s\n", imported.steps.size(), files[1].c_str(),
              imported.report.empty() ? "" : "; what did not fit is listed above");
  return 0;
}
