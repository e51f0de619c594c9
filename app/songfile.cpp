#include "app/songfile.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/hardware.hpp"
#include "base/textfile.hpp"

int songLengthOf(const uint16_t (*code)[slotsPerStep]) {
  for (int step = scoreCapacity - 1; step >= 0; --step) {
    for (int slot = slotsPerStep - 1; slot >= 0; --slot) {
      if (code[step][slot] != 0) return step + 1;
    }
  }
  return 0;
}

namespace {

bool isDecimalDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexDigit(int c) {
  return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool atEnd(TextFile& file) {
  textSkipSpace(file);
  return textPeekChar(file) < 0;
}

// Reads the numbers of a song file one after another, noting what shows
// the file damaged: a field that is no number, a number longer than its
// field (written files never need the widths to split one), or an end of
// the input where the file's layout has none.
struct SongReader {
  TextFile& file;
  bool damaged = false;

  // The next number, false when reading stops here (the end, or no number).
  bool decimal(long& value, bool endAllowed) {
    if (!number(endAllowed)) return false;
    if (!textReadDecimal(file, 4, value)) return stop();
    if (isDecimalDigit(textPeekChar(file))) damaged = true;
    return true;
  }
  bool hex(int digits, unsigned long& value, bool endAllowed) {
    if (!number(endAllowed)) return false;
    if (!textReadHex(file, digits, value)) return stop();
    if (isHexDigit(textPeekChar(file))) damaged = true;
    return true;
  }

 private:
  bool number(bool endAllowed) {
    if (!atEnd(file)) return true;
    if (!endAllowed) damaged = true;
    return false;
  }
  bool stop() {
    damaged = true;
    return false;
  }
};

// Steps 0..1919, eight (code, place) pairs each; an end is allowed only
// before a step. False when reading stopped before the last step.
bool readSteps(SongReader& r, uint16_t (*code)[slotsPerStep], uint8_t (*place)[slotsPerStep]) {
  for (int step = 0; step < scoreCapacity; ++step) {
    for (int slot = 0; slot < slotsPerStep; ++slot) {
      unsigned long c, p;
      if (!r.hex(4, c, slot == 0)) return false;
      code[step][slot] = uint16_t(c);
      if (!r.hex(2, p, false)) return false;  // the code keeps its value, with place 0
      place[step][slot] = uint8_t(p);
    }
  }
  return true;
}

}  // namespace

int16_t songFileRead(const char* fileName, uint16_t (*code)[slotsPerStep],
                     uint8_t (*place)[slotsPerStep], SongHeader& header) {
  std::memset(code, 0, sizeof(uint16_t) * slotsPerStep * scoreCapacity);
  std::memset(place, 0, sizeof(uint8_t) * slotsPerStep * scoreCapacity);
  TextFile file;
  if (!textOpen(file, fileName)) return SongFileMissing;

  // An input without any number (empty, or blank) leaves the header as it
  // is, and is damaged: every song file written holds its header line.
  SongReader r{file};
  long tempo, channel, voice;
  bool tooLong = false;
  if (!r.decimal(tempo, true)) {
    r.damaged = true;
  } else {
    header.tempo = int16_t(std::clamp<long>(tempo, tempoMinimum, tempoMaximum));
    if (r.decimal(channel, false)) {
      header.channel = int16_t(std::clamp<long>(channel, 0, channelMaximum));
      if (r.decimal(voice, false)) {
        header.voice = int16_t(std::clamp<long>(voice, 0, voiceMaximum));
        tooLong = readSteps(r, code, place) && !atEnd(file);
      }
    }
  }
  textClose(file);
  if (r.damaged) return SongFileDamaged;
  return tooLong ? SongFileTooLong : SongFileWhole;
}

bool songFileFormat(const uint16_t (*code)[slotsPerStep], const uint8_t (*place)[slotsPerStep],
                    const SongHeader& header, SongFileSink sink, void* context) {
  char line[8 * 8 + 3];
  int n =
      std::snprintf(line, sizeof line, "%4d%4d%4d\r\n", header.tempo, header.channel, header.voice);
  if (!sink(context, line, n)) return false;
  const int length = songLengthOf(code);
  for (int step = 0; step < length; ++step) {
    n = 0;
    for (int slot = 0; slot < slotsPerStep; ++slot) {
      n += std::snprintf(line + n, sizeof line - size_t(n), "%5x%3x", code[step][slot],
                         place[step][slot]);
    }
    line[n++] = '\r';
    line[n++] = '\n';
    if (!sink(context, line, n)) return false;
  }
  return true;
}

namespace {

// The sink of a file: the handle in context.
bool writeAll(void* handle, const char* text, int length) {
  return machine->dosWrite(*static_cast<int*>(handle), text, length) == length;
}

}  // namespace

int16_t songFileWrite(const char* fileName, const uint16_t (*code)[slotsPerStep],
                      const uint8_t (*place)[slotsPerStep], const SongHeader& header) {
  // The file beside gets a name no other writer uses (another editor
  // saving in the same folder at the same time, say).
  char temporary[songFileTemporaryBytes];
  int handle = machine->dosCreateUnique(temporary);
  if (handle < 0) return -1;
  bool ok = songFileFormat(code, place, header, writeAll, &handle);
  ok = ok && machine->dosCommit(handle) == 0;
  ok = machine->dosClose(handle) == 0 && ok;
  ok = ok && machine->dosRename(temporary, fileName) == 0;
  if (!ok) machine->dosDelete(temporary);
  return ok ? 0 : -1;
}
