// The headless runner: the program on a machine with virtual time, driven
// by a script; screenshots, text dumps and the sound as files.
//
// The script's steps run at the program's polls, each at its moment of
// virtual time (a wait moves the moment on). When the script is done and
// the program still runs, a lone ESC is keyed every 100 ms; 10 s after the
// script's end the runner gives up with exit status 3. Steps left when the
// program ends run all the same (a last screenshot, a text dump), time
// moving on without the program.
//
// SIGTERM, SIGINT and SIGHUP end the run as the end of the script does:
// what is left of the script is dropped and the lone ESCs begin.
//
// Exit status: the program's own; 2 for a bad script or a file the run
// cannot write; 3 when the program did not end; 128 + the signal for a run
// a signal ended.
#pragma once

#include <functional>

#include "host/common/machine_setup.hpp"
#include "host/common/options.hpp"
#include "host/common/program.hpp"
#include "machine/interface.hpp"

namespace host {

constexpr int exitBadInput = 2;
constexpr int exitGaveUp = 3;

// The machine's DOS serves the current folder unless the placement names
// another one.
int runHeadless(const HostOptions& options, const Program& program,
                const MachinePlacement& placement = {});

}  // namespace host
