#include "app/songfile.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/hardware.hpp"
#include "app/textfile.hpp"

int songLengthOf(const uint16_t (*code)[slotsPerStep]) {
  for (int step = scoreCapacity - 1; step >= 0; --step) {
    for (int slot = slotsPerStep - 1; slot >= 0; --slot) {
      if (code[step][slot] != 0) return step + 1;
    }
  }
  return 0;
}

int16_t songFileRead(const char* fileName, uint16_t (*code)[slotsPerStep],
                     uint8_t (*place)[slotsPerStep], SongHeader& header) {
  std::memset(code, 0, sizeof(uint16_t) * slotsPerStep * scoreCapacity);
  std::memset(place, 0, sizeof(uint8_t) * slotsPerStep * scoreCapacity);
  TextFile file;
  if (!textOpen(file, fileName)) return -1;

  long tempo, channel, voice;
  if (textReadDecimal(file, 4, tempo)) {
    header.tempo = int16_t(std::clamp<long>(tempo, tempoMinimum, tempoMaximum));
    if (textReadDecimal(file, 4, channel)) {
      header.channel = int16_t(std::clamp<long>(channel, 0, channelMaximum));
      if (textReadDecimal(file, 4, voice)) {
        header.voice = int16_t(std::clamp<long>(voice, 0, voiceMaximum));
        for (int step = 0; step < scoreCapacity; ++step) {
          for (int slot = 0; slot < slotsPerStep; ++slot) {
            unsigned long c, p;
            if (!textReadHex(file, 4, c)) goto done;
            code[step][slot] = uint16_t(c);
            if (!textReadHex(file, 2, p)) goto done;
            place[step][slot] = uint8_t(p);
          }
        }
      }
    }
  }
done:
  textClose(file);
  return 0;
}

namespace {

bool writeAll(int handle, const char* text, int length) {
  return machine->dosWrite(handle, text, length) == length;
}

bool writeSong(int handle, const uint16_t (*code)[slotsPerStep],
               const uint8_t (*place)[slotsPerStep], const SongHeader& header) {
  char line[8 * 8 + 3];
  int n = std::snprintf(line, sizeof line, "%4d%4d%4d\r\n", header.tempo, header.channel,
                        header.voice);
  if (!writeAll(handle, line, n)) return false;
  const int length = songLengthOf(code);
  for (int step = 0; step < length; ++step) {
    n = 0;
    for (int slot = 0; slot < slotsPerStep; ++slot) {
      n += std::snprintf(line + n, sizeof line - size_t(n), "%5x%3x", code[step][slot],
                         place[step][slot]);
    }
    line[n++] = '\r';
    line[n++] = '\n';
    if (!writeAll(handle, line, n)) return false;
  }
  return true;
}

}  // namespace

int16_t songFileWrite(const char* fileName, const uint16_t (*code)[slotsPerStep],
                      const uint8_t (*place)[slotsPerStep], const SongHeader& header) {
  const int handle = machine->dosCreate(songFileTemporaryName);
  if (handle < 0) return -1;
  bool ok = writeSong(handle, code, place, header);
  ok = ok && machine->dosCommit(handle) == 0;
  ok = machine->dosClose(handle) == 0 && ok;
  ok = ok && machine->dosRename(songFileTemporaryName, fileName) == 0;
  if (!ok) machine->dosDelete(songFileTemporaryName);
  return ok ? 0 : -1;
}
