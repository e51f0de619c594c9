#include <cstring>
#include <vector>

#include "app/session.hpp"
#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"

namespace fuzzing {

namespace {

using Codes = uint16_t[slotsPerStep];
using Places = uint8_t[slotsPerStep];

bool headerInRange(const SongHeader& h) {
  return h.tempo >= tempoMinimum && h.tempo <= tempoMaximum && h.channel >= 0 &&
         h.channel <= channelMaximum && h.voice >= 0 && h.voice <= voiceMaximum;
}

// What the editor writes of the song reads back as the same song.
void checkRoundTrip(const SongHeader& header) {
  static std::vector<Codes> code(scoreCapacity);
  static std::vector<Places> place(scoreCapacity);
  const Score& score = sessionScore();
  check(songFileWrite("COPY.SDT", score.code, score.place, header) == 0,
        "a read song can be saved");
  SongHeader back{tempoMaximum, 1, 2};
  check(songFileRead("COPY.SDT", code.data(), place.data(), back) == 0,
        "a saved song reads back whole");
  check(back.tempo == header.tempo && back.channel == header.channel && back.voice == header.voice,
        "a saved song reads back with the same header");
  check(std::memcmp(code.data(), score.code, sizeof(Codes) * scoreCapacity) == 0,
        "a saved song reads back with the same codes");
  // The place byte of an empty slot means nothing, and none is written
  // after the last step in use.
  if (std::memcmp(place.data(), score.place, sizeof(Places) * scoreCapacity) == 0) return;
  for (int step = 0; step < scoreCapacity; ++step) {
    for (int slot = 0; slot < slotsPerStep; ++slot) {
      check(score.code[step][slot] == 0 || place[step][slot] == score.place[step][slot],
            "a saved song reads back with the same places");
    }
  }
}

// A few columns a run, from any step the song reaches: each column is
// drawn from its step alone, so over many runs every step of an input gets
// drawn, in the column of the page that shows it.
constexpr int columnsDrawn = 8;
void drawStepsFrom(int first, int length) {
  for (int s = first; s < first + columnsDrawn && s < length; ++s) {
    sessionDrawColumn(int16_t(s % stepsPerPage), int16_t(s));
  }
}

// Every group the compilation makes fits its record and is ended.
void checkGroups(const CompiledSong& c) {
  for (uint32_t g = 1; g <= c.groupCount; ++g) {
    const int n = findByte(c.groups[g].bytes, groupEnd);
    check(n >= 3 && n <= 29 && (n - 1) % 2 == 0, "a group holds whole events within its record");
  }
}

// Compiled from `start` on the song header's channel.
void compileAndAssign(int start) {
  std::vector<uint32_t> times;
  check(sessionStepTimes(start, times), "the step tables fit");
  CompiledSong c;
  if (sessionCompile(start, compileEditorLimits, c) == CompileDone) {
    checkGroups(c);
    check(sessionAssignFmChannels(c), "the FM tables fit");
    compiledSongRelease(c);
  }
}

}  // namespace

void songFileTarget(const uint8_t* data, size_t size) {
  pc98::Machine& m = fuzzMachine(true);
  const size_t blocks = m.heap().blocks();
  putFile("FUZZ.SDT", data, size);
  SongHeader header;
  check(sessionReadSong("FUZZ.SDT", header) >= 0, "the file opens");
  check(headerInRange(header), "the header is within the controls' ranges");
  checkRoundTrip(header);

  const int length = sessionSongLength();
  if (length > 0) {
    drawStepsFrom(int(size % size_t(length)), length);
    sessionSetKeySignature(int16_t(size % 15));
    compileAndAssign(0);
    compileAndAssign(int(size % size_t(length)));
  }
  check(m.heap().blocks() == blocks, "everything obtained is released");
  sessionClearScore();
}

}  // namespace fuzzing
