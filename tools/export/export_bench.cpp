// Benchmark of the sound exports (not a test): the WAV and the VGM of a
// song of all 1,920 steps (a three-note chord of sixteenths on each step,
// tempo 208: 144 s of music), each made RUNS times. Prints the median wall
// time of each and their ratio.
//
// Usage: tavri-export-bench [RUNS] [FOLDER]  (FOLDER keeps the outputs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "machine/testing/recording_machine.hpp"
#include "tools/export/exports.hpp"
#include "tools/export/testing/files.hpp"

namespace {

double medianSeconds(int runs, const songtools::ExportRequest& request,
                     int (*exporter)(const songtools::ExportRequest&)) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    if (exporter(request) != 0) {
      std::fprintf(stderr, "export of %s failed\n", request.output.c_str());
      std::exit(1);
    }
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  pc98::TemporaryFolder folder;
  const std::string dir = argc > 2 ? std::string(argv[2]) : folder.path();
  std::vector<exporttest::Step> steps;
  const uint16_t sixteenth = makeSymbolCode(Sixteenth, 0, 0, 0);
  for (int s = 0; s < scoreCapacity; ++s)
    steps.push_back({{sixteenth, 14}, {sixteenth, 12}, {sixteenth, 10}});
  exporttest::writeText(dir + "/LONG.SDT", exporttest::songText(208, 0, 0, steps));

  songtools::ExportRequest request;
  request.song = dir + "/LONG.SDT";
  request.command = songtools::ExportRequest::Wav;
  request.output = dir + "/LONG.wav";
  const double wav = medianSeconds(runs, request, songtools::exportWav);
  request.command = songtools::ExportRequest::Vgm;
  request.output = dir + "/LONG.vgm";
  const double vgm = medianSeconds(runs, request, songtools::exportVgm);
  std::printf(
      "1,920 steps (144 s of music), median of %d: WAV %.3f s, VGM %.3f s (%.3f of the WAV's time)\n",
      runs, wav, vgm, vgm / wav);
  return 0;
}
