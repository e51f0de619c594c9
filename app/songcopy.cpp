#include "app/songcopy.hpp"

#include <cstring>

#include "app/history.hpp"
#include "app/songfile.hpp"
#include "base/hardware.hpp"
#include "base/resources.hpp"
#include "score/song.hpp"

namespace {

// What the last copy was of.
uint32_t copiedChanges = 0;
bool copiedUnsaved = false;
char copiedName[songNameBytes] = {};

bool handOver(void*, const char* bytes, int count) {
  machine->songCopyWrite(bytes, count);
  return true;
}

}  // namespace

void songCopyReset() {
  copiedChanges = 0;
  copiedUnsaved = false;
  copiedName[0] = '\0';
}

void keepSongCopy() {
  const uint32_t changes = historyChanges();
  const bool unsaved = historyUnsaved();
  if (changes == copiedChanges && unsaved == copiedUnsaved &&
      std::strncmp(resources.songName, copiedName, songNameBytes) == 0) {
    return;
  }
  copiedChanges = changes;
  copiedUnsaved = unsaved;
  std::memcpy(copiedName, resources.songName, songNameBytes);
  copiedName[songNameBytes - 1] = '\0';
  machine->songCopyBegin();
  songFileFormat(score.code, score.place, songHeader, handOver, nullptr);
  machine->songCopyEnd(copiedName, unsaved);
}
