#include "playback/compile.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/hardware.hpp"
#include "base/texts.hpp"
#include "playback/playing.hpp"
#include "input/console.hpp"

PlayBuffers playBuffers;

void playBuffersReset() { playBuffers = {}; }

void takePlaySettings() {
  playSettings.channel = int16_t(std::clamp<int>(songHeader.channel, 0, channelMaximum));
  playSettings.voice = int16_t(std::clamp<int>(songHeader.voice, 0, voiceMaximum));
  playSettings.tempo = songHeader.tempo;
}

int16_t findByte(const uint8_t* buffer, uint8_t value) {
  for (int16_t i = 0; i < 254; ++i) {
    if (buffer[i] == value) return i;
  }
  return 0;
}

// Gap-halving exchange sort: for each gap, passes of exchanges at that gap
// are repeated over a shrinking range until a pass exchanges nothing.
// Elements of equal time are never exchanged with each other directly, and
// element 0 (time 0) never moves.
void sortEventsByTime(NoteEvent* list, uint32_t count) {
  for (int64_t gap = count / 2; gap > 0; gap /= 2) {
    int64_t limit = int64_t(count) - gap;
    int64_t last;
    do {
      last = 0;
      for (int64_t i = 0; i < limit; ++i) {
        if (list[i].time > list[i + gap].time) {
          std::swap(list[i], list[i + gap]);
          last = i;
        }
      }
      limit = last - gap + 1;
    } while (last != 0);
  }
}

// ---- Pass 1 ----

namespace {

// Compilation state of pass 1, all clear at the start of each compilation.
struct PassOneState {
  uint16_t voiceTimers[slotsPerStep] = {};     // remaining ticks of sounding slots, 0 = free
  uint16_t pendingLengths[slotsPerStep] = {};  // lengths waiting for a free timer, 0 = none
  bool tieOpen[32] = {};                       // by the five-bit position of the place byte
  int keyInForce = 0;                          // KeySignatureTable row, or a stored place byte
  // Slots that a tie continues: they start no sound, and a later tie's
  // search for the note to extend passes over them. Kept apart from the
  // Score.
  bool tieContinued[scoreCapacity][slotsPerStep] = {};
};
PassOneState passOne;

int lengthOf(uint16_t code) {
  const int length = DurationTable[(codeKind(code) - 1) % 10];
  return codeTriplet(code) ? length * 2 / 3 : length;
}

// Entry of slot `slot` in its step's packed tables: the number of non-empty
// slots before it.
int packedEntry(int step, int slot) {
  int k = 0;
  for (int i = 0; i < slot; ++i) {
    if (score.code[step][i] != 0) ++k;
  }
  return k;
}

bool isNoteAt(int step, int slot, int position) {
  return isNoteKind(codeKind(score.code[step][slot])) &&
         placePosition(score.place[step][slot]) == position;
}

// A tie at step j, position p: the nearest note before it at p sounds on
// for the length of the first note at p in a later step, which is marked
// as continued.
void extendTie(int j, int p, int length) {
  int extension = -1;
  for (int s = j + 1; s < length && extension < 0; ++s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      if (!isNoteAt(s, i, p)) continue;
      const uint16_t code = score.code[s][i];
      extension = DurationTable[codeKind(code) - 1] - gateShortening;
      if (codeTriplet(code)) extension = extension * 2 / 3;
      passOne.tieContinued[s][i] = true;
      break;
    }
  }
  if (extension < 0) return;
  for (int s = j - 1; s >= 0; --s) {
    for (int i = 0; i < slotsPerStep; ++i) {
      if (!isNoteAt(s, i, p) || passOne.tieContinued[s][i]) continue;
      playBuffers.stepGates[s][packedEntry(s, i)] += uint16_t(extension);
      return;
    }
  }
}

// Lengths waiting in pendingLengths take the free voice timers; the step
// lasts until the first sounding slot ends.
void placeStepLength(int j) {
  if (std::all_of(passOne.pendingLengths, passOne.pendingLengths + slotsPerStep,
                  [](uint16_t l) { return l == 0; }))
    return;
  for (auto& timer : passOne.voiceTimers) {
    if (timer != 0) continue;
    for (auto& pending : passOne.pendingLengths) {
      if (pending == 0) continue;
      timer = pending;
      pending = 0;
      break;
    }
  }
  uint16_t shortest = 0;
  for (uint16_t timer : passOne.voiceTimers) {
    if (timer != 0 && (shortest == 0 || timer < shortest)) shortest = timer;
  }
  playBuffers.stepTicks[j] = shortest;
  for (auto& timer : passOne.voiceTimers) {
    if (timer != 0) timer = uint16_t(timer - shortest);
  }
}

void buildStep(int j, bool fromLaterStep, int length) {
  int k = 0;
  for (int i = 0; i < slotsPerStep; ++i) {
    const uint16_t code = score.code[j][i];
    if (code == 0) continue;
    // Playing from a later step, every note is in the key the editor shows.
    if (fromLaterStep) passOne.keyInForce = editorState.keySignature;
    const uint8_t place = score.place[j][i];
    const int p = placePosition(place);
    const int kind = codeKind(code);
    int note = 0, len = 0, gate = 0;
    if (kind == KeySignature) {
      passOne.keyInForce = place;
    } else if (isNoteKind(kind)) {
      note =
          notePitch(p, codeAccidental(code), codeOctaveShift(code), keyInRange(passOne.keyInForce));
      len = lengthOf(code);
      gate = len - gateShortening;
      if (passOne.tieOpen[p]) {
        note = 0;  // continues a tied note
        passOne.tieOpen[p] = false;
      }
    } else if (isRestKind(kind)) {
      len = lengthOf(code);
      gate = len - gateShortening;
    } else if (kind == Tie) {
      passOne.tieOpen[p] = true;
      extendTie(j, p, length);
    }
    passOne.pendingLengths[k] = uint16_t(len);
    playBuffers.stepNotes[j][k] = uint8_t(note);
    playBuffers.stepGates[j][k] = uint16_t(gate);
    ++k;
  }
  placeStepLength(j);
}

}  // namespace

bool stepTablesObtain(int steps) {
  playBuffers.stepNotes =
      static_cast<uint8_t(*)[slotsPerStep]>(memAllocate(sizeof *playBuffers.stepNotes * steps));
  playBuffers.stepGates =
      static_cast<uint16_t(*)[slotsPerStep]>(memAllocate(sizeof *playBuffers.stepGates * steps));
  playBuffers.stepTicks =
      static_cast<uint16_t*>(memAllocate(sizeof *playBuffers.stepTicks * steps));
  if (!playBuffers.stepNotes || !playBuffers.stepGates || !playBuffers.stepTicks) {
    stepTablesRelease();
    return false;
  }
  playBuffers.stepTableSteps = steps;
  return true;
}

void stepTablesRelease() {
  memRelease(playBuffers.stepNotes);
  memRelease(playBuffers.stepGates);
  memRelease(playBuffers.stepTicks);
  playBuffers.stepNotes = nullptr;
  playBuffers.stepGates = nullptr;
  playBuffers.stepTicks = nullptr;
  playBuffers.stepTableSteps = 0;
}

bool stepTablesFrom(int start, bool showProgress) {
  const int length = songLength();
  if (!stepTablesObtain(length)) return false;
  buildStepTables(start, length, showProgress);
  return true;
}

void buildStepTables(int start, int length, bool showProgress) {
  passOne = {};
  for (int j = start; j < length; ++j) {
    if (showProgress) {
      consoleMoveTo(13, 31);
      consolePrint("MAKE STEP = %4d", j);
    }
    buildStep(j, start != 0, length);
  }
}

// ---- Passes 2 to 4 ----

namespace {

bool emits(int step, int k) {
  return playBuffers.stepGates[step][k] != 0 || playBuffers.stepNotes[step][k] != 0;
}

bool stepEmits(int step) {
  for (int k = 0; k < slotsPerStep; ++k) {
    if (emits(step, k)) return true;
  }
  return false;
}

}  // namespace

uint32_t stepClockNext(StepClock& clock, int step) {
  const bool sounds = stepEmits(step);
  if (sounds && playBuffers.stepTicks[step] != 0) {
    clock.stepStart = clock.nextStart;
    clock.nextStart += playBuffers.stepTicks[step];
    return clock.stepStart;
  }
  return sounds ? clock.stepStart : clock.nextStart;
}

namespace {

// Pass 2 into a list with room for the two events of every emitting entry.
// Every emitting entry of a step starts when the step clock places it.
uint32_t fillEventList(NoteEvent* list, int length, uint8_t status) {
  uint32_t n = 1;
  StepClock clock;
  for (int i = 0; i < length; ++i) {
    if (!stepEmits(i)) continue;
    const uint32_t onTime = stepClockNext(clock, i);
    for (int k = 0; k < slotsPerStep; ++k) {
      if (!emits(i, k)) continue;
      const uint8_t note = playBuffers.stepNotes[i][k];
      const uint8_t velocity = note != 0 ? noteVelocity : 0;
      list[n] = {status, note, velocity, onTime};
      list[n + 1] = {status, note, 0, onTime + playBuffers.stepGates[i][k]};
      n += 2;
    }
  }
  return n;
}

// Groups a sorted list needs: one per run of equal times, and a further
// one for every groupEventLimit events of a run beyond the first.
uint32_t countGroups(const NoteEvent* list, uint32_t count) {
  uint32_t groups = 0;
  uint32_t run = 0;
  for (uint32_t i = 1; i < count; ++i) {
    if (i > 1 && list[i].time == list[i - 1].time && run < groupEventLimit) {
      ++run;
    } else {
      ++groups;
      run = 1;
    }
  }
  return groups;
}

// Pass 4. A run of more than groupEventLimit events at one time goes on in
// further groups of delay 0, each sent one interrupt after the one before;
// the next time's group is brought forward by as many interrupts so that
// it still goes out when its own time says.
void fillGroups(PlayGroup* groups, uint32_t groupTotal, const NoteEvent* list, uint32_t count,
                uint32_t* groupTimes) {
  for (uint32_t g = 1; g <= groupTotal; ++g) {
    std::memset(groups[g].bytes, groupEnd, sizeof groups[g].bytes);
    setGroupDelay(groups[g], 0);
  }
  uint32_t g = 0;
  int m = 0;             // events in group g after its first
  uint32_t carried = 0;  // continuation groups since the last new time
  for (uint32_t i = 1; i < count; ++i) {
    const NoteEvent& e = list[i];
    const bool sameTime = i > 1 && e.time == list[i - 1].time;
    if (sameTime && m + 1 < groupEventLimit) {
      groups[g].bytes[3 + 2 * m] = e.note;
      groups[g].bytes[4 + 2 * m] = e.velocity;
      ++m;
      continue;
    }
    ++g;
    if (groupTimes) groupTimes[g] = e.time;
    groups[g].bytes[0] = e.status;
    groups[g].bytes[1] = e.note;
    groups[g].bytes[2] = e.velocity;
    m = 0;
    if (sameTime) {
      ++carried;  // delay 0: one interrupt after the group before
      continue;
    }
    uint64_t delay = 2 * uint64_t(e.time - list[i - 1].time);
    delay = delay > carried ? delay - carried : 0;
    setGroupDelay(groups[g], uint16_t(delay));
    carried = 0;
  }
}

}  // namespace

CompileResult compileSong(int length, int channel, const CompileLimits& limits, CompiledSong& out,
                          uint32_t* groupTimes) {
  out = {};
  auto* list = static_cast<NoteEvent*>(memAllocate(sizeof(NoteEvent) * 3));
  if (!list) return CompileSongShort;

  uint64_t pairs = 0;
  for (int i = 0; i < length; ++i) {
    for (int k = 0; k < slotsPerStep; ++k) pairs += emits(i, k);
  }
  // The list keeps room for three elements past the last one used.
  const uint64_t count = 1 + 2 * pairs;
  if (pairs > 0) {
    if (count + 3 > limits.events) {
      memRelease(list);
      return CompileSongGrowFail;
    }
    auto* grown = static_cast<NoteEvent*>(memAllocate(sizeof(NoteEvent) * (count + 3)));
    if (!grown) {
      memRelease(list);
      return CompileSongGrowFail;
    }
    memRelease(list);
    list = grown;
  }

  const uint8_t status = uint8_t(noteOnStatus + (channel & 0x0F));
  fillEventList(list, length, status);
  sortEventsByTime(list, uint32_t(count));

  const uint32_t groupTotal = countGroups(list, uint32_t(count));
  PlayGroup* groups = nullptr;
  if (groupTotal <= limits.groups)
    groups = static_cast<PlayGroup*>(memAllocate(sizeof(PlayGroup) * (size_t(groupTotal) + 1)));
  if (!groups) {
    memRelease(list);
    return CompilePlaybufShort;
  }
  fillGroups(groups, groupTotal, list, uint32_t(count), groupTimes);
  out = {list, uint32_t(count), groups, groupTotal};
  return CompileDone;
}

void compiledSongRelease(CompiledSong& compiled) {
  memRelease(compiled.events);
  memRelease(compiled.groups);
  compiled = {};
}

namespace {

// The buffer the memory message names.
const char* compileFailureBuffer(CompileResult result) {
  switch (result) {
    case CompileSongShort:
      return "*song";
    case CompileSongGrowFail:
      return "*song1";
    default:
      return "*playbuf";
  }
}

}  // namespace

int16_t compilePlayBuffer(const CompileLimits& limits) {
  takePlaySettings();
  CompiledSong compiled;
  uint32_t* groupTimes = followedGroupTimes(limits.groups);
  const CompileResult result =
      compileSong(playBuffers.stepTableSteps, playSettings.channel, limits, compiled, groupTimes);
  playing.groupTimesKept = groupTimes && result == CompileDone;
  if (result != CompileDone) {
    playBuffers.song = nullptr;
    playBuffers.playbuf = nullptr;
    playBuffers.eventCount = 0;
    playBuffers.groupCount = 0;
    consoleMoveTo(13, 27);
    consolePrint(programText(TextMemoryShortOf), compileFailureBuffer(result));
    consoleReadChar();
    consoleEraseRow(13);
    return -1;
  }
  playBuffers.song = compiled.events;
  playBuffers.playbuf = compiled.groups;
  playBuffers.eventCount = uint16_t(compiled.eventCount);
  playBuffers.groupCount = uint16_t(compiled.groupCount);
  return int16_t(playBuffers.eventCount);
}

int16_t compileSongFrom(int start, const CompileLimits& limits) {
  if (!stepTablesFrom(start, false)) return -2;
  return compilePlayBuffer(limits);
}

void playReleaseBuffers() {
  memRelease(playBuffers.song);
  memRelease(playBuffers.playbuf);
  playBuffers.song = nullptr;
  playBuffers.playbuf = nullptr;
}
