// What a change costs beside the change itself, on the longest song: the
// copy of the song handed to the machine (the file a save would write,
// 126,734 bytes for 1920 full steps), made after every change and every
// step of a held spinner; and the record of a load of such a song over
// another whose every slot differs, the largest record the history makes.
//
//   history_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/history.hpp"
#include "app/songcopy.hpp"
#include "base/hardware.hpp"
#include "base/resources.hpp"
#include "machine/machine.hpp"
#include "score/song.hpp"

namespace {

pc98::Machine& benchMachine() {
  static pc98::Machine m;
  static bool ready = false;
  if (!ready) {
    attachMachine(&m);
    scoreCreate();
    for (int s = 0; s < scoreCapacity; ++s) {
      for (int i = 0; i < slotsPerStep; ++i) {
        score.code[s][i] = uint16_t(makeSymbolCode(Quarter, i % 4, 0, 0));
        score.place[s][i] = uint8_t(i + s % 20);
      }
    }
    ready = true;
  }
  return m;
}

void BM_SongCopyOfTheLongestSong(benchmark::State& state) {
  pc98::Machine& m = benchMachine();
  size_t bytes = 0;
  m.setSongKeeper([&](const pc98::SongCopy& c) { bytes = c.bytes.size(); });
  bool flip = false;
  for (auto _ : state) {
    // Another name each time: a copy is handed over.
    std::strcpy(resources.songName, (flip = !flip) ? "A" : "B");
    keepSongCopy();
  }
  state.counters["bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  m.setSongKeeper(nullptr);
}
BENCHMARK(BM_SongCopyOfTheLongestSong)->Unit(benchmark::kMicrosecond);

void BM_RecordOfALoadOverTheLongestSong(benchmark::State& state) {
  benchMachine();
  std::vector<uint16_t> code(scoreCapacity * slotsPerStep, Eighth);
  std::vector<uint8_t> place(scoreCapacity * slotsPerStep, 3);
  const auto* c = reinterpret_cast<const uint16_t(*)[slotsPerStep]>(code.data());
  const auto* p = reinterpret_cast<const uint8_t(*)[slotsPerStep]>(place.data());
  for (auto _ : state) {
    state.PauseTiming();
    historyRelease();
    historyCreate();
    state.ResumeTiming();
    historyReplaceSong(c, p, songHeader, "OLD", "NEW");
  }
  state.counters["recordBytes"] = double(historyBytesUsed());
  historyRelease();
}
BENCHMARK(BM_RecordOfALoadOverTheLongestSong)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
