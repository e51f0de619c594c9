/*
 * Lends the program pointers into its own copies of the arguments, and turns a pc98::RunEnded
 * thrown out of it into an ordinary exit status.
 */
#include "host/common/program.hpp"

#include "machine/machine_host.hpp"

namespace host {

int runProgram(pc98::MachineInterface& machine, const Program& program,
               std::vector<std::string> arguments, const std::function<void()>& afterReturn) {
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  // argv[argc] is null, as in main; argc leaves it out.
  argv.push_back(nullptr);
  try {
    const int status = program(machine, int(arguments.size()), argv.data());
    if (afterReturn) afterReturn();
    return status;
  } catch (const pc98::RunEnded& ended) {
    return ended.status;
  }
}

}  // namespace host
