#include "app/songcopy.hpp"

#include <cstring>

#include "app/hardware.hpp"
#include "app/history.hpp"
#include "app/resources.hpp"
#include "app/songfile.hpp"
#include "score/song.hpp"

namespace {

// What the last copy was of.
int32_t copiedPosition = 0;
bool copiedUnsaved = false;
char copiedName[songNameBytes] = {};

bool handOver(void*, const char* bytes, int count) {
  machine->songCopyWrite(bytes, count);
  return true;
}

}  // namespace

void songCopyReset() {
  copiedPosition = 0;
  copiedUnsaved = false;
  copiedName[0] = '\0';
}

void keepSongCopy() {
  const int32_t position = historyPosition();
  const bool unsaved = historyUnsaved();
  if (position == copiedPosition && unsaved == copiedUnsaved &&
      std::strncmp(songName, copiedName, songNameBytes) == 0) {
    return;
  }
  copiedPosition = position;
  copiedUnsaved = unsaved;
  std::memcpy(copiedName, songName, songNameBytes);
  copiedName[songNameBytes - 1] = '\0';
  machine->songCopyBegin();
  songFileFormat(score.code, score.place, songHeader, handOver, nullptr);
  machine->songCopyEnd(copiedName, unsaved);
}
