#include <string>
#include <vector>

#include "app/options.hpp"
#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"
#include "host/common/options.hpp"

namespace fuzzing {

void optionsTarget(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"tavri"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  const int argc = int(words.size());

  host::HostOptions options;
  std::string error;
  if (host::parseHostOptions(argc, argv.data(), options, error)) {
    check(error.empty(), "a good command line leaves no message");
    check(options.programArguments.size() <= size_t(argc), "the program gets the other arguments");
    check(options.scale >= 0 && options.scale <= 16, "the scale is 1 to 16 or fitted");
    readOptionLetters(int(options.programArguments.size()), argv.data());
    check(displayScheme >= 0 && displayScheme <= 2, "the display scheme is one of three");
    check(requestedDevice >= 0 && requestedDevice <= 3, "the device asked for is one of four");
  } else {
    check(!error.empty(), "a bad command line is told");
  }
}

}  // namespace fuzzing
