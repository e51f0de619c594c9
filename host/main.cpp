// The tavri executable: long options for the host, option letters for the
// program, and the program run by the host the options choose.
#include <cstdio>
#include <string>

#include "app/hardware.hpp"
#include "app/main.hpp"
#include "host/common/options.hpp"
#include "host/headless/runner.hpp"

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
  if (!options.headless) {
    std::fprintf(stderr, "tavri: the window is not built yet; run with --headless\n");
    return host::exitBadInput;
  }
  return host::runHeadless(options, [](pc98::MachineInterface& m, int count, char** arguments) {
    attachMachine(&m);
    const int status = tavriMain(count, arguments);
    attachMachine(nullptr);
    return status;
  });
}
