/*
 * Compares the change count, unsaved flag and name with those in copyState and, on a difference,
 * streams the formatted song through handOver between songCopyBegin and songCopyEnd.
 */
#include "app/songcopy.hpp"

#include <cstring>

#include "app/history.hpp"
#include "app/songfile.hpp"
#include "base/hardware.hpp"
#include "base/resources.hpp"
#include "score/song.hpp"

namespace {

// What the last copy was of.
struct SongCopyState {
  uint32_t copiedChanges = 0;  // historyChanges() then
  bool copiedUnsaved = false;
  char copiedName[songNameBytes] = {};
};
SongCopyState copyState;

bool handOver(void*, const char* bytes, int count) {
  machine->songCopyWrite(bytes, count);
  // Never refuses, so songFileFormat runs to the last used step and its result needs no check.
  return true;
}

}  // namespace

void songCopyReset() { copyState = {}; }

void keepSongCopy() {
  const uint32_t changes = historyChanges();
  const bool unsaved = historyUnsaved();
  if (changes == copyState.copiedChanges && unsaved == copyState.copiedUnsaved &&
      std::strncmp(resources.songName, copyState.copiedName, songNameBytes) == 0) {
    return;
  }
  copyState.copiedChanges = changes;
  copyState.copiedUnsaved = unsaved;
  std::memcpy(copyState.copiedName, resources.songName, songNameBytes);
  copyState.copiedName[songNameBytes - 1] = '\0';
  machine->songCopyBegin();
  // An empty song makes one handOver call, the header line; each step up to the last used one adds
  // a call of 66 bytes.
  songFileFormat(score.code, score.place, songHeader, handOver, nullptr);
  machine->songCopyEnd(copyState.copiedName, unsaved);
}
