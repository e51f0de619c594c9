// Benchmark of the FM model at the native rate, three channels sounding:
// the reference streams song_excerpt and algorithm4 (from
// machine/ym2203/testing/reference), a chord sequence of its own
// (algorithm 2, feedback 5), and the SSG-EG streams ssgeg_a and ssgeg_b
// each beside the same stream with its SSG-EG registers written 0
// (ssgeg_a_off, ssgeg_b_off): what SSG-EG itself costs. Prints ns per
// native sample and, where the processor's counters can be read,
// instructions per native sample; where they cannot, scripts/fm-bench.sh
// counts them with callgrind.
//
//   tavri-fm-bench [SECONDS [CASE]]   CASE: one of the names above
#ifdef __linux__
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine/ym2203/fm.hpp"
#include "machine/ym2203/testing/bench_voice.hpp"
#include "machine/ym2203/testing/reference.hpp"

namespace pc98 {

void loadBenchVoice(Ym2203Fm& chip) {
  fmtest::writeBenchVoice(2, [&chip](uint8_t reg, uint8_t value) { chip.write(reg, value); });
}

// A new chord every half second: key off, new frequencies two samples
// later (37 µs), key on.
std::vector<fmtest::StreamWrite> chordStream(int samples) {
  std::vector<fmtest::StreamWrite> w;
  const int perChord = 27733;
  for (int n = 0, at = 0; at < samples; ++n, at += perChord) {
    for (int ch = 0; ch < 3; ++ch) w.push_back({at, 0x28, ch});
    for (int ch = 0; ch < 3; ++ch) {
      const int fnum = fmtest::benchChords[n % 4][ch];
      w.push_back({at + 2, uint8_t(0xA4 + ch), (4 << 3) | (fnum >> 8)});
      w.push_back({at + 2, uint8_t(0xA0 + ch), fnum & 0xFF});
      w.push_back({at + 2, 0x28, 0xF0 | ch});
    }
  }
  return w;
}

// The stream's writes from the first sample on, as often as `seconds`
// asks. callgrind counts what this function runs (scripts/fm-bench.sh).
__attribute__((noinline)) long renderCase(Ym2203Fm& chip,
                                          const std::vector<fmtest::StreamWrite>& writes,
                                          std::vector<int16_t>& buffer, int repeats) {
  long checksum = 0;
  for (int r = 0; r < repeats; ++r) {
    fmtest::playStream(chip, writes, buffer.data(), int(buffer.size()));
    for (size_t i = 0; i < buffer.size(); i += 97) checksum += buffer[i];
  }
  return checksum;
}

// Instructions retired in user space, where the kernel lets us count them.
#ifdef __linux__
struct InstructionCounter {
  int fd = -1;
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd >= 0) close(fd);
  }
  void start() const {
    if (fd < 0) return;
    ioctl(fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
  }
  long long stop() const {
    if (fd < 0) return -1;
    ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
    long long count = 0;
    return read(fd, &count, sizeof count) == sizeof count ? count : -1;
  }
};
#else
// No counters to read (wasm).
struct InstructionCounter {
  void start() const {}
  long long stop() const { return -1; }
};
#endif

}  // namespace pc98

int main(int argc, char** argv) {
  using namespace pc98;
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 60;
  const std::string only = argc > 2 ? argv[2] : "";
  const std::string dir = fmtest::findReferenceDir(TAVRI_SOURCE_DIR);
  const int samples = 110933;  // two seconds, as the reference renders
  const int repeats = seconds / 2;
  InstructionCounter counter;
  for (const char* name : {"song_excerpt", "algorithm4", "chords", "ssgeg_a", "ssgeg_a_off",
                           "ssgeg_b", "ssgeg_b_off"}) {
    if (!only.empty() && only != name) continue;
    std::vector<fmtest::StreamWrite> writes;
    if (std::strcmp(name, "chords") == 0) {
      writes = chordStream(samples);
    } else {
      // NAME_off: the stream NAME with SSG-EG off in every slot.
      std::string stream = name;
      const bool ssgOff = stream.ends_with("_off");
      if (ssgOff) stream.resize(stream.size() - 4);
      std::string error;
      if (dir.empty() || !fmtest::readStream(dir, stream, writes, error)) {
        std::printf("%-13s skipped: %s\n", name,
                    dir.empty() ? "no reference streams found" : error.c_str());
        continue;
      }
      for (fmtest::StreamWrite& w : writes) {
        if (ssgOff && w.reg >= 0x90 && w.reg < 0xA0) w.value = 0;
      }
    }
    Ym2203Fm chip;
    if (std::strcmp(name, "chords") == 0) loadBenchVoice(chip);
    std::vector<int16_t> buffer(static_cast<size_t>(samples));
#ifdef __EMSCRIPTEN__
    // A browser's engine first runs wasm code from its quick compiler and
    // has its optimising compiler take over only at later calls (never a
    // call that is running): a few untimed calls on a copy of the chip come
    // first (for a tenth of a second at least), so that the timed one is the
    // code the page's playback runs on.
    const auto warmStart = std::chrono::steady_clock::now();
    for (int warm = 0;
         warm < 8 || std::chrono::steady_clock::now() - warmStart < std::chrono::milliseconds(100);
         ++warm) {
      Ym2203Fm copy = chip;
      renderCase(copy, writes, buffer, 1);
    }
#endif
    counter.start();
    const auto start = std::chrono::steady_clock::now();
    const long checksum = renderCase(chip, writes, buffer, repeats);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long instructions = counter.stop();
    const double total = double(samples) * repeats;
    std::printf("%-13s %d s of sound: %.1f ns a native sample, %.0f times real time", name,
                repeats * 2, elapsed * 1e9 / total, repeats * 2 / elapsed);
    if (instructions > 0) {
      std::printf(", %.0f instructions a native sample", double(instructions) / total);
    } else {
      std::printf(", instructions: no counters here (scripts/fm-bench.sh counts them)");
    }
    std::printf(" (checksum %ld)\n", checksum);
  }
  return 0;
}
