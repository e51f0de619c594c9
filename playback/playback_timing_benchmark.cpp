// How closely the real-clock playback keeps time: a minute of chords at
// tempo 120 and 208 played through the MPU-401 on the software PC-9801 with
// the steady clock and its timer thread. For every group, the moment its
// first byte reaches the MIDI sink (wall time) is compared with the moment
// its delay gives (the rise of counter 0 at which it is due, d + 1
// interrupts after the group before); the figures are percentiles of
// |actual - ideal| in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "base/hardware.hpp"
#include "base/options.hpp"
#include "machine/machine.hpp"
#include "playback/compile.hpp"
#include "playback/device.hpp"
#include "playback/scheduler.hpp"
#include "testing/headless.hpp"

namespace {

using pc98::Time;

Time wallNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Notes the wall time of every byte as it arrives.
struct Recorder : host::MidiSink {
  struct Arrival {
    Time when;  // the machine's timestamp
    Time wall;  // steady clock at arrival
    uint8_t byte;
  };
  std::vector<Arrival> bytes;
  void midiByte(Time when, uint8_t byte) override { bytes.push_back({when, wallNow(), byte}); }
};

// Clicks the left button to start the playback.
struct ClickHost : pc98::MachineHost {
  int step = 0;
  void poll(pc98::Machine& m, Time now) override {
    if (step == 0 && now > pc98::milliseconds(50)) {
      m.pressMouse(pc98::MouseLeft, true);
      step = 1;
    } else if (step == 1 && now > pc98::milliseconds(100)) {
      m.pressMouse(pc98::MouseLeft, false);
      step = 2;
    }
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void realClockPlayback(benchmark::State& state) {
  const int tempo = int(state.range(0));
  const bool logged = state.range(1) != 0;
  for (auto _ : state) {
    pc98::MachineConfig config;
    config.realTime = true;
    config.mpu401 = true;
    pc98::Machine machine(config);
    ClickHost clicks;
    machine.setHost(&clicks);
    Recorder recorder;
    pc98::TemporaryFolder folder;
    host::MidiLog log;
    std::string error;
    if (logged) log.open(folder.file("timing.midi.log"), error);
    host::MidiTap tap("mpu", logged ? &log : nullptr, &recorder);
    machine.mpu401()->out = &tap;
    attachMachine(&machine);

    // Three-note chords of eighths for a minute: 2 x tempo steps.
    scoreCreate();
    songHeader.tempo = int16_t(tempo);
    const int steps = 2 * tempo + 1;
    for (int s = 0; s < steps; ++s) {
      for (int k = 0; k < 3; ++k) {
        score.code[s][k] = makeSymbolCode(Eighth, 0, 0, 0);
        score.place[s][k] = uint8_t(4 + (s * 3 + k * 4) % 20);
      }
    }
    programOptions.requestedDevice = 1;
    deviceState.deviceChosen = false;
    stepTablesFrom(0, false);
    const Time offset = wallNow() - machine.now();
    playOnDevice();
    // The same compilation again, to know the groups' delays.
    compilePlayBuffer();
    std::vector<PlayGroup> groups(playBuffers.playbuf + 1,
                                  playBuffers.playbuf + 1 + playBuffers.groupCount);
    playReleaseBuffers();
    stepTablesRelease();
    scoreRelease();
    attachMachine(nullptr);
    log.close();

    // The groups start after the reset and the program change.
    const pc98::I8253& timer = machine.timer();
    size_t at = 13;
    // Group 1 went on the last rise at or before its stamp (a late
    // handler stamps its start, never an earlier moment).
    int64_t rise = timer.riseAfter(0, recorder.bytes[at].when) - 1;
    std::vector<double> errors;
    int misplaced = 0;
    for (size_t g = 0; g < groups.size() && at < recorder.bytes.size(); ++g) {
      if (g > 0) rise += groupDelay(groups[g]) + 1;
      const Time ideal = timer.rise(0, rise);
      if (recorder.bytes[at].when != ideal) ++misplaced;
      errors.push_back(std::abs(double(recorder.bytes[at].wall - offset - ideal)) / 1000.0);
      at += size_t(findByte(groups[g].bytes, groupEnd));
    }
    state.counters["groups"] = double(errors.size());
    state.counters["p50_us"] = percentile(errors, 0.50);
    state.counters["p99_us"] = percentile(errors, 0.99);
    state.counters["max_us"] = percentile(errors, 1.0);
    state.counters["stamped_off_rule"] = misplaced;
  }
}

BENCHMARK(realClockPlayback)
    ->ArgNames({"tempo", "log"})
    ->Args({120, 0})
    ->Args({208, 0})
    ->Args({120, 1})
    ->Args({208, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
