// Throughput of putImage and getImage for the two image shapes the editor
// moves most: a 24 x 176 staff column and the 616 x 30 palette row, at
// every sub-byte alignment, against memcpy of the same number of bytes.
//
//   raster_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/hardware.hpp"
#include "display/raster.hpp"
#include "machine/testing/recording_machine.hpp"

namespace {

struct Shape {
  const char* name;
  int x, y, width, height;  // x is the aligned position; the benchmark adds x mod 8
};
constexpr Shape shapes[] = {
    {"column", 48, 64, 24, 176},
    {"palette", 16, 365, 616, 30},
};

pc98::RecordingMachine& benchMachine() {
  static pc98::RecordingMachine m;
  static bool ready = false;
  if (!ready) {
    attachMachine(&m);
    std::mt19937 random(5);
    for (auto& page : m.planes) {
      for (auto& plane : page) {
        for (auto& b : plane) b = uint8_t(random());
      }
    }
    ready = true;
  }
  return m;
}

std::vector<uint8_t> cutBlock(const Shape& s, int x) {
  std::vector<uint8_t> block(imageBlockSize(int16_t(x), int16_t(s.y), int16_t(x + s.width - 1),
                                            int16_t(s.y + s.height - 1)));
  getImage(int16_t(x), int16_t(s.y), int16_t(x + s.width - 1), int16_t(s.y + s.height - 1),
           block.data());
  return block;
}

void reportBytes(benchmark::State& state, size_t imageBytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(imageBytes));
}

// Arguments: shape, mode, x mod 8.
void BM_putImage(benchmark::State& state) {
  benchMachine();
  const Shape& s = shapes[state.range(0)];
  const int x = s.x + int(state.range(2));
  const int16_t mode = int16_t(state.range(1));
  const std::vector<uint8_t> block = cutBlock(s, x);
  for (auto _ : state) {
    putImage(int16_t(x), int16_t(s.y), block.data(), mode);
    benchmark::ClobberMemory();
  }
  reportBytes(state, block.size() - 4);
  state.SetLabel(s.name);
}

void BM_getImage(benchmark::State& state) {
  benchMachine();
  const Shape& s = shapes[state.range(0)];
  const int x = s.x + int(state.range(1));
  std::vector<uint8_t> block = cutBlock(s, x);
  for (auto _ : state) {
    getImage(int16_t(x), int16_t(s.y), int16_t(x + s.width - 1), int16_t(s.y + s.height - 1),
             block.data());
    benchmark::ClobberMemory();
  }
  reportBytes(state, block.size() - 4);
  state.SetLabel(s.name);
}

// The yardstick: one memcpy of as many bytes as the image's plane rows.
void BM_memcpy(benchmark::State& state) {
  const Shape& s = shapes[state.range(0)];
  const size_t bytes = size_t(3 * (s.width / 8 + 1) * s.height);
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  reportBytes(state, bytes);
  state.SetLabel(s.name);
}

// The same bytes copied plane row by plane row into the planes, 80 bytes
// apart a line: what any put of this shape costs at least.
void BM_memcpyRows(benchmark::State& state) {
  pc98::RecordingMachine& m = benchMachine();
  const Shape& s = shapes[state.range(0)];
  const int rowBytes = s.width / 8 + 1;
  const std::vector<uint8_t> block = cutBlock(s, s.x);
  for (auto _ : state) {
    uint8_t* planes[3] = {m.plane(0), m.plane(1), m.plane(2)};
    const uint8_t* source = block.data() + 4;
    for (int r = 0; r < s.height; ++r) {
      for (uint8_t* plane : planes) {
        std::memcpy(plane + (s.y + r) * 80 + s.x / 8, source, size_t(rowBytes));
        source += rowBytes;
      }
    }
    benchmark::ClobberMemory();
  }
  reportBytes(state, block.size() - 4);
  state.SetLabel(s.name);
}

void putArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape", "mode", "align"});
  for (int shape = 0; shape < 2; ++shape) {
    for (int mode = PutCopy; mode <= PutInvert; ++mode) {
      for (int align = 0; align < 8; ++align) b->Args({shape, mode, align});
    }
  }
}

void getArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"shape", "align"});
  for (int shape = 0; shape < 2; ++shape) {
    for (int align = 0; align < 8; ++align) b->Args({shape, align});
  }
}

}  // namespace

BENCHMARK(BM_memcpy)->ArgName("shape")->Arg(0)->Arg(1);
BENCHMARK(BM_memcpyRows)->ArgName("shape")->Arg(0)->Arg(1);
BENCHMARK(BM_putImage)->Apply(putArguments);
BENCHMARK(BM_getImage)->Apply(getArguments);

BENCHMARK_MAIN();
