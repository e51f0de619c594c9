// The tavri executable: long options for the host, option letters for the
// program, and the program run by the host the options choose.
#include <cstdio>
#include <string>

#include "app/hardware.hpp"
#include "app/main.hpp"
#include "host/common/machine_setup.hpp"
#include "host/common/options.hpp"
#include "host/headless/runner.hpp"
#include "host/sdl/window.hpp"

int main(int argc, char** argv) {
  host::HostOptions options;
  std::string error;
  if (!host::parseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "tavri: %s\n", error.c_str());
    return host::exitBadInput;
  }
  if (options.help) {
    std::fputs(host::usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tavri %s\n", TAVRI_VERSION);
    return 0;
  }
  // A disk image that cannot be served is told before a window opens.
  if (!options.disk.empty() && !pc98::ImageFolder::open(host::diskSpec(options), error)) {
    std::fprintf(stderr, "tavri: %s\n", error.c_str());
    return host::exitBadInput;
  }
  const host::Program program = [](pc98::MachineInterface& m, int count, char** arguments) {
    attachMachine(&m);
    const int status = tavriMain(count, arguments);
    attachMachine(nullptr);
    return status;
  };
  return options.headless ? host::runHeadless(options, program) : host::runWindow(options, program);
}
