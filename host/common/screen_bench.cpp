// How long the renderer takes for one frame, and the font for its one
// read: a full screen of graphics, a text layer of full-width characters
// with reverse cells, the cursor and the pointer.
#include <benchmark/benchmark.h>

#include <string>

#include "host/common/font_file.hpp"
#include "machine/machine.hpp"
#include "machine/screen/screen.hpp"

namespace {

void fillScreen(pc98::Machine& m) {
  m.out(0xA2, 0x0D);
  m.out(0x6A, 0x01);
  for (int p = 0; p < 4; ++p) {
    uint8_t* plane = m.plane(p);
    for (int i = 0; i < pc98::planeBytes; ++i) plane[i] = uint8_t(i * (p + 3));
  }
  std::string text = "\x1b[1;1H";
  for (int row = 0; row < 24; ++row) {
    text += row % 3 ? "\x1b[37m" : "\x1b[47m";
    for (int i = 0; i < 40; ++i) text += "\x89\xb9";  // 音
  }
  m.dosWriteConsole(text.data(), text.size());
  pc98::Registers r;
  r.ax = 1;
  m.int33h(r);
}

void RenderFrame(benchmark::State& state) {
  pc98::Machine m;
  fillScreen(m);
  const pc98::Font& font = host::textFont();
  pc98::Frame frame;
  for (auto _ : state) {
    m.renderScreen(font, frame, true);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RenderFrame)->Unit(benchmark::kMicrosecond);

void ReadFont(benchmark::State& state) {
  const std::string path = host::unifontJapanesePath;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text;
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    pc98::Font font = pc98::Font::fromHex(text);
    benchmark::DoNotOptimize(font.glyphCount());
  }
}
BENCHMARK(ReadFont)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
