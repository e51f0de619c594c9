// The song kept when the editor ends unsaved: a copy of the song in the
// user's state folder, never in the songs folder.
//
// The program hands over a copy of its song at every change
// (pc98::Machine::setSongKeeper). While the song is unsaved, the copy is
// written to $XDG_STATE_HOME/tavri/recovered/ (~/.local/state/... without
// XDG_STATE_HOME) at most every 30 seconds of the run's time, so a crash or
// a power cut loses at most the last half minute; when the run ends with
// the song unsaved the last copy is written, and when it ends with nothing
// unsaved (or the song was saved meanwhile) this run's copy is taken away
// again. A run keeps one file, named by the moment it was first written
// and the song's name ("2026-12-20_14-33-01_SONG.SDT"); the folder keeps
// the 20 newest. Each copy is written whole under a name of its own
// (.tavri-XXXXXXXX.part) and only then given its name, so a run killed
// while writing leaves the old copy whole and no empty or half file under a
// song's name; another run's copy is never replaced.
//
// The folder and its parent (the program's state folder) are opened
// without following links: a link there is told, and nothing is kept or
// taken away through it. Only regular files of the kept songs' own name
// form are ever taken away (and leftovers of runs that died while writing,
// once they are ten minutes old); a start tells only of those that are not
// empty.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "machine/machine.hpp"
#include "machine/time.hpp"

namespace host {

constexpr pc98::Time recoveryInterval = pc98::milliseconds(30'000);
constexpr size_t recoveredSongsKept = 20;
// The exit status of a run whose unsaved song could not be kept (no state
// folder, one that cannot be written, a full disk, a file-size limit), when
// the run would else have ended with 0.
constexpr int exitSongNotKept = 4;

// $XDG_STATE_HOME/tavri/recovered, or $HOME/.local/state/tavri/recovered;
// empty when neither is set.
std::filesystem::path recoveryFolder();

class SongRecovery {
 public:
  explicit SongRecovery(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Each copy the program hands over.
  void songCopied(const pc98::SongCopy& copy);
  // At the host's polls, with the run's time: writes an unsaved copy not
  // yet written once the interval has passed since the last write (or the
  // start), and takes this run's file away once the song is saved.
  void poll(pc98::Time now);
  // However the run ended: the last copy written if it is unsaved, this
  // run's file taken away if not.
  void runEnded();
  // runEnded for a run that ended with `status`; a song that could not be
  // kept is told, and a run that would have ended with 0 ends with
  // exitSongNotKept.
  int runEndedWith(int status);

  // This run's file, or empty.
  const std::filesystem::path& file() const { return file_; }
  // What went wrong with the last write, "" when it went well.
  const std::string& error() const { return error_; }

 private:
  void write();
  void takeAway();

  std::filesystem::path folder_;
  pc98::SongCopy copy_;               // the last copy handed over
  bool pending_ = false;              // copy_ is unsaved and not yet written
  pc98::Time lastWrite_ = 0;          // run's time of the last write (the start before any)
  std::string firstWritten_;          // "YYYY-MM-DD_HH-MM-SS" of this run's first write
  std::filesystem::path file_;        // this run's file
  std::filesystem::path fileWanted_;  // the name file_ stands for (file_ may carry "-2")
  std::string error_;
};

// The file name of a copy first written at `when` (local time) of a song
// named `sjisName`: the moment, then the name in UTF-8 with the characters
// a file name cannot hold as '_', "untitled" for a new song.
std::string recoveredFileName(const std::string& when, const std::string& sjisName);

// Takes away all but the `kept` newest kept songs of the folder.
void keepNewestRecovered(const std::filesystem::path& folder, size_t kept);

// The recovered songs written since a start last told of them, newest
// first; the folder then remembers that they were told (a file ".told").
std::vector<std::filesystem::path> recoveredSinceLastTold(const std::filesystem::path& folder);

// What a start says of them: a line for standard output and a window
// title; both empty when there are none.
struct RecoveryNotice {
  std::string line;
  std::string title;
};
RecoveryNotice recoveryNotice(const std::vector<std::filesystem::path>& recovered);

}  // namespace host
