/*
 * Puts the same bytes through both ways of setting options: first as a command line, cut into
 * words at each zero byte, then as the text of a settings file. Either way bad input must be told
 * in a message, and the values taken must stay in range. The settings file is held to more: it may
 * not ask for an action.
 */
#include <string>
#include <vector>

#include "app/session.hpp"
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
  // The last word has no zero byte after it, so it is added here, even when empty: "a", 0, "b"
  // gives tavri, a, b, and an empty input gives tavri and one empty word.
  words.push_back(word);
  // These pointers lead into the strings of words, which must not change from here on.
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  // The closing null follows the form of main's argv and is not counted in argc.
  argv.push_back(nullptr);
  const int argc = int(words.size());

  host::HostOptions options;
  std::string error;
  if (host::parseHostOptions(argc, argv.data(), options, error)) {
    check(error.empty(), "a good command line leaves no message");
    check(options.programArguments.size() <= size_t(argc), "the program gets the other arguments");
    check(options.scale >= 0 && options.scale <= 16, "the scale is 1 to 16 or fitted");
    const ProgramOptions letters =
        sessionReadOptionLetters(int(options.programArguments.size()), argv.data());
    check(letters.displayScheme >= 0 && letters.displayScheme <= 2,
          "the display scheme is one of three");
    check(letters.requestedDevice >= 0 && letters.requestedDevice <= 3,
          "the device asked for is one of four");
  } else {
    check(!error.empty(), "a bad command line is told");
  }

  // The same bytes as a settings file.
  host::HostOptions settings;
  std::vector<std::string> messages;
  // Settings go into fresh options, so nothing from the command line above can show in the checks
  // below, which hold whether or not lines were refused.
  host::applySettings(std::string(reinterpret_cast<const char*>(data), size), "tavri.conf",
                      settings, messages);
  for (const std::string& m : messages) {
    // rfind from position 0 can match only at the start, so this tests for a prefix.
    check(m.rfind("tavri.conf:", 0) == 0, "a bad settings line is told with its file and line");
  }
  check(!settings.headless && settings.script.empty() && !settings.help && !settings.version &&
            !settings.listDevices,
        "the settings file runs no action and no headless run");
  check(settings.scale >= 0 && settings.scale <= 16, "the settings' scale is 1 to 16 or fitted");
  check(settings.programArguments.empty(), "the settings file gives the program no letters");
}

}  // namespace fuzzing
