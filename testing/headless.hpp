// What the program's end-to-end tests and benchmarks need of the hosts:
// the headless runner with its options (the real editor under a script,
// with the boards and sinks a command line would choose), and the MIDI
// sinks, taps and log. Tests and benchmarks of the program include this
// (or another header of testing/), never a host header of their own.
#pragma once

#include "host/headless/runner.hpp"
#include "host/midi/midi_log.hpp"
#include "host/midi/midi_outputs.hpp"
#include "host/midi/sink.hpp"
#include "host/common/program.hpp"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main.hpp"
#include "machine/testing/recording_machine.hpp"

namespace apptest {

// The editor as a host runs it.
inline int editorProgram(pc98::MachineInterface& m, int argc, char** argv) {
  attachMachine(&m);
  return tavriMain(argc, argv);
}

// The editor as tavri runs it for these options: with the choices of the
// run they make (following the play, the language of the texts).
inline host::Program editorProgramFor(const host::HostOptions& options) {
  const RunChoices choices{.followPlay = options.followsPlay(), .language = options.language};
  return [choices](pc98::MachineInterface& m, int argc, char** argv) {
    attachMachine(&m);
    return tavriMain(argc, argv, nullptr, choices);
  };
}

// The options of a headless run of `script` (written into `folder` as
// script.txt) with the source tree's data and the given program
// arguments; the caller adds the boards, sinks and logs it wants.
inline host::HostOptions headlessRun(const pc98::TemporaryFolder& folder, const std::string& script,
                                     std::vector<std::string> programArguments = {"tavri"}) {
  folder.write("script.txt", script);
  host::HostOptions options;
  options.headless = true;
  options.script = folder.file("script.txt");
  options.dataDir = TAVRI_SOURCE_DIR "/data";
  options.programArguments = std::move(programArguments);
  return options;
}

// One line of a MIDI log (--midi-log): the microsecond, the device, the
// bytes sent at that moment.
struct MidiLogLine {
  int64_t us = 0;
  std::string device;
  std::vector<int> bytes;
};

inline std::vector<MidiLogLine> readMidiLog(const std::string& path) {
  std::ifstream in(path);
  std::vector<MidiLogLine> lines;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream s(text);
    MidiLogLine l;
    s >> l.us >> l.device;
    std::string b;
    while (s >> b) l.bytes.push_back(std::stoi(b, nullptr, 16));
    lines.push_back(l);
  }
  return lines;
}

}  // namespace apptest
