// tavri-export: songs outside the editor, as Standard MIDI Files, WAV
// sound, VGM register logs and pictures of their pages, each made by the
// editor's own code on a software PC-9801 (arguments.hpp has the command
// line).
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/dos_names.hpp"
#include "machine/dos/image_folder.hpp"
#include "machine/machine.hpp"
#include "machine/sjis.hpp"
#include "tools/export/arguments.hpp"
#include "tools/export/exports.hpp"
#include "tools/common/song_paths.hpp"
#include "tools/common/tool_output.hpp"
#include "tools/export/song_session.hpp"

namespace {

// Reads the song into a code and a place array on a machine of its own, then counts the kinds of
// the filled slots. The summary goes to standard output and complaints to standard error. A path
// that cannot be split gives exportBadUsage, a missing song exportFailed.
int info(const std::string& path) {
  songtools::SongPath where;
  std::string error;
  if (!songtools::splitSongPath(path, where, error)) {
    songtools::complain(error);
    return songtools::exportBadUsage;
  }
  pc98::MachineConfig config;
  config.dos = pc98::DosConfig{where.folder, {}, {}};
  config.heapBytes = songtools::exportHeapBytes;
  pc98::Machine tool(config);
  // An empty image name means the song lies in a host folder, which the config above already
  // names. For an image, main has already opened it once through diskImageServes, so a bad one is
  // normally reported before this.
  if (!where.disk.image.empty()) {
    tool.dos().serve(pc98::ImageFolder::open(where.disk, error));
  }
  // The attached machine is a local of this function, so each return from here on must first
  // attach nullptr, or the pointer would outlive the machine.
  attachMachine(&tool);
  // (A vector cannot hold arrays: the arrays of a Score, zero-filled, by
  // unique_ptr.)
  const std::unique_ptr<uint16_t[][slotsPerStep]> code(new uint16_t[scoreCapacity][slotsPerStep]());
  const std::unique_ptr<uint8_t[][slotsPerStep]> place(new uint8_t[scoreCapacity][slotsPerStep]());
  SongHeader header;
  const int16_t read = songFileRead(where.dosName.c_str(), code.get(), place.get(), header);
  if (read == SongFileMissing) {
    songtools::complain("cannot open " + path);
    attachMachine(nullptr);
    return songtools::exportFailed;
  }
  // Damage and excess length do not end the command: what was read is still counted and the status
  // stays 0.
  if (read == SongFileDamaged) songtools::complain(path + " is damaged; read up to the damage");
  if (read == SongFileTooLong) {
    songtools::complain(path + " holds more than 1920 steps; read the first 1920");
  }
  const int length = songLengthOf(code.get());
  int notes = 0, rests = 0, ties = 0, barLines = 0, keys = 0, other = 0;
  for (int s = 0; s < length; ++s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      const int kind = codeKind(code[size_t(s)][i]);
      // A zero code is an empty slot; without this skip it could be counted under one of the kinds
      // below.
      if (code[size_t(s)][i] == 0) continue;
      if (isNoteKind(kind))
        ++notes;
      else if (isRestKind(kind))
        ++rests;
      else if (kind == Tie)
        ++ties;
      else if (kind == BarLine1 || kind == BarLine2)
        ++barLines;
      else if (kind == KeySignature)
        ++keys;
      else
        ++other;
    }
  }
  // Rounds up, so a last page that is only partly filled counts: stepsPerPage + 1 steps make 2
  // pages, and an empty song makes 0.
  const int pages = (length + stepsPerPage - 1) / stepsPerPage;
  // The header counts channel and voice from 0, the output from 1: a stored channel 0 prints as 1.
  std::printf("tempo %d, channel %d, voice %d\n", header.tempo, header.channel + 1,
              header.voice + 1);
  std::printf("length %d steps, %d page%s\n", length, pages, pages == 1 ? "" : "s");
  std::printf("notes %d, rests %d, ties %d, bar lines %d, key signatures %d", notes, rests, ties,
              barLines, keys);
  if (other) std::printf(", other symbols %d", other);
  std::printf("\n");
  attachMachine(nullptr);
  return 0;
}

// Prints size, date, time and name of the songs in one folder of a disk image. A folder without
// songs prints nothing and still returns 0.
int list(const std::string& argument) {
  pc98::DiskLocation disk;
  // The last "::" divides image from folder: "a.hdi::SONGS" gives image "a.hdi" and folder
  // "SONGS". Without one the whole argument is the image and the folder stays empty.
  const size_t at = argument.rfind("::");
  disk.image = at == std::string::npos ? argument : argument.substr(0, at);
  if (at != std::string::npos) disk.folder = argument.substr(at + 2);
  std::string error;
  auto folder = pc98::ImageFolder::open(disk, error);
  if (!folder) {
    songtools::complain(error);
    return songtools::exportBadUsage;
  }
  for (const pc98::DosEntry& e : folder->list()) {
    // 0x18 covers the DOS attribute bits for volume label (0x08) and directory (0x10), which can
    // match the pattern without being files.
    if ((e.attributes & 0x18) || !pc98::dosNameMatches("*.SDT", e.sjisName)) continue;
    // DOS packs the date as 7 bits of years since 1980, 4 of month and 5 of day: 0x186F is 12, 3,
    // 15, shown as 1992-03-15. The time has 5 bits of hour, then 6 of minutes: 0x6BC0 is 13:30.
    // Its low 5 bits, the seconds, are not shown.
    std::printf("%8u  %04d-%02d-%02d %02d:%02d  %s\n", e.size, 1980 + (e.date >> 9),
                (e.date >> 5) & 15, e.date & 31, e.time >> 11, (e.time >> 5) & 63,
                pc98::dosNameShown(e.sjisName).c_str());
  }
  return 0;
}

// A disk image that cannot be served is told before any editor starts.
bool diskImageServes(const std::string& songPath) {
  if (!songtools::inDiskImage(songPath)) return true;
  songtools::SongPath where;
  std::string error;
  // The order matters: where.disk is filled by the split, so the image is opened only after that
  // succeeds. Either failure leaves its message in error. The opened folder is dropped at once, as
  // this is only a trial.
  if (!songtools::splitSongPath(songPath, where, error) ||
      !pc98::ImageFolder::open(where.disk, error)) {
    songtools::complain(error);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  songtools::ExportRequest request;
  std::string error;
  if (!songtools::parseExportArguments(argc, argv, request, error)) {
    // Nothing at all asks for the usage; anything else is told in a line.
    if (argc < 2) {
      songtools::complain(error);
      std::fputs(songtools::exportUsage().c_str(), stderr);
    } else {
      songtools::complainOfUsage(error);
    }
    return songtools::exportBadUsage;
  }
  if (request.command == songtools::ExportRequest::Help) {
    std::fputs(songtools::exportUsage().c_str(), stdout);
    return 0;
  }
  if (request.command == songtools::ExportRequest::Version) {
    std::printf("tavri-export %s\n", TAVRI_VERSION);
    return 0;
  }
  // Answered before the checks below, since its argument names an image and perhaps a folder, not
  // a song.
  if (request.command == songtools::ExportRequest::List) return list(request.song);
  if (!diskImageServes(request.song)) return songtools::exportBadUsage;
  // An output that is the song itself (or the image that holds it) would destroy it.
  if (request.command != songtools::ExportRequest::Info &&
      songtools::outputIsInput(songtools::hostFileOf(request.song), request.output)) {
    songtools::complain(request.output + " is the song itself: choose another output");
    return songtools::exportBadUsage;
  }
  // Info writes no output file, so it skips this check and the one before.
  if (request.command != songtools::ExportRequest::Info &&
      !songtools::outputMayBeReplaced(request.output, error)) {
    songtools::complain(error);
    return songtools::exportFailed;
  }
  switch (request.command) {
    case songtools::ExportRequest::List:
    case songtools::ExportRequest::Help:
    case songtools::ExportRequest::Version:
      break;  // answered above
    case songtools::ExportRequest::Info:
      return info(request.song);
    case songtools::ExportRequest::Midi:
      return songtools::exportMidi(request);
    case songtools::ExportRequest::Wav:
      return songtools::exportWav(request);
    case songtools::ExportRequest::Vgm:
      return songtools::exportVgm(request);
    case songtools::ExportRequest::S98:
      return songtools::exportS98(request);
    case songtools::ExportRequest::Png:
      return songtools::exportPng(request);
    case songtools::ExportRequest::MusicXml:
      return songtools::exportMusicXml(request);
    // Audio shares the WAV export, which receives the whole request and so can still see which
    // command was given.
    case songtools::ExportRequest::Audio:
      return songtools::exportWav(request);
  }
  // Reached when the switch is left by break. Without it main would end with 0, which reads as
  // success.
  return songtools::exportBadUsage;
}
