// The program a host runs, and the one way every host runs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "machine/interface.hpp"

namespace host {

// The program: it runs on the machine it is given, with its arguments.
using Program = std::function<int(pc98::MachineInterface& machine, int argc, char** argv)>;

// Runs the program with the arguments and gives its exit status. A run the
// host ends from inside a poll (pc98::RunEnded) gives the status it was
// ended with; `afterReturn` runs only when the program returned by itself.
int runProgram(pc98::MachineInterface& machine, const Program& program,
               std::vector<std::string> arguments, const std::function<void()>& afterReturn = {});

}  // namespace host
