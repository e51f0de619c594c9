// Time of the Play command's compilation (step tables, event list, sort,
// groups) for the largest songs the editor's limits let through.
#include <benchmark/benchmark.h>

#include <functional>

#include "base/hardware.hpp"
#include "machine/testing/recording_machine.hpp"
#include "playback/compile.hpp"

namespace {

// A machine whose console prints nowhere and which records nothing, so
// the figures are the compilation's own.
class QuietMachine : public pc98::RecordingMachine {
 public:
  void dosWriteConsole(const char*, size_t) override {}
};

QuietMachine quietMachine;

void put(int step, int slot, int kind, int position, int triplet = 0) {
  score.code[step][slot] = makeSymbolCode(kind, 0, 0, triplet);
  score.place[step][slot] = uint8_t(position);
}

// 409 steps of eight-note chords and one of two notes: 3,274 sounding
// slots, the most the event list takes.
void chords() {
  for (int s = 0; s < 410; ++s) {
    for (int k = 0; k < (s < 409 ? 8 : 2); ++k) put(s, k, Quarter, 4 + k * 2);
  }
}

// 1,023 single notes: 2,046 groups, the most playbuf takes.
void melody() {
  for (int s = 0; s < 1023; ++s) put(s, 0, s % 3 == 0 ? Eighth : Quarter, 4 + s % 20);
}

// Mixed lengths, chords of one to six notes, ties and bar lines, as long as
// the limits allow: the off-events lie far from their on-events, which is
// the sort's harder case.
void mixed() {
  const int kinds[] = {Whole, Half, Quarter, Eighth, DottedQuarter, Sixteenth, Quarter, Half};
  for (int s = 0; s < scoreCapacity; ++s) {
    if (s % 16 == 15) {
      put(s, 0, BarLine1, BarLine1);
      continue;
    }
    const int notes = 1 + (s * 7) % 6;
    for (int k = 0; k < notes; ++k)
      put(s, k, kinds[(s + k * 3) % 8], (s * 5 + k * 4) % 29, s % 11 == 0);
    if (s % 9 == 4) put(s, notes, Tie, (s * 5) % 29);
  }
}

// Clears steps from the end until the song compiles within the editor's
// limits.
void trimToLimits() {
  int length = songLength();
  for (;;) {
    stepTablesObtain(length);
    buildStepTables(0, length, false);
    CompiledSong compiled;
    const CompileResult r = compileSong(length, 0, compileEditorLimits, compiled);
    compiledSongRelease(compiled);
    stepTablesRelease();
    if (r == CompileDone) return;
    length -= 8;
    for (int s = length; s < scoreCapacity; ++s) clearStep(s);
  }
}

void compileWhole(benchmark::State& state, const std::function<void()>& write) {
  attachMachine(&quietMachine);
  scoreCreate();
  clearScore();
  write();
  trimToLimits();
  const int length = songLength();
  for (auto _ : state) {
    stepTablesFrom(0, true);  // as Play: with the "MAKE STEP" lines
    compilePlayBuffer();
    benchmark::DoNotOptimize(playBuffers.playbuf);
    playReleaseBuffers();
    stepTablesRelease();
  }
  state.counters["steps"] = length;
  compileSongFrom(0);
  state.counters["events"] = playBuffers.eventCount;
  state.counters["groups"] = playBuffers.groupCount;
  playReleaseBuffers();
  stepTablesRelease();
  scoreRelease();
}

BENCHMARK_CAPTURE(compileWhole, chords, chords)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileWhole, melody, melody)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compileWhole, mixed, mixed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
