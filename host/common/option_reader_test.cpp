// The option reader the three programs share: how each argument is sorted
// with a small table of every kind of option.
#include "host/common/option_reader.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using host::CommandWord;
using host::OptionInfo;
using host::OptionValue;

enum { Page, All, Synth, Help, Version };

constexpr OptionInfo Table[] = {
    {Page, "--page", nullptr, OptionValue::Required, "N", "the page"},
    {All, "--all", nullptr, OptionValue::None, nullptr, "every page\nof the song"},
    {Synth, "--synth", nullptr, OptionValue::Optional, "SF2", "the synthesizer"},
    {Help, "--help", "-h", OptionValue::None, nullptr, "this text"},
    {Version, "--version", "-V", OptionValue::None, nullptr, nullptr},
};

// The words of a line, each as "OPERAND", "?NAME" (unknown), or
// "NAME" / "NAME=VALUE" for an option of the table.
std::string read(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> args{"program"};
  for (std::string w; in >> w;) args.push_back(w == "''" ? "" : w);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::string out;
  for (const CommandWord& w : host::readCommandLine(int(argv.size()), argv.data(), Table)) {
    if (!out.empty()) out += ' ';
    if (!w.isOption) {
      out += "[" + w.text + "]";
    } else if (w.unknown()) {
      out += "?" + w.name;
    } else {
      out += w.option->name + (w.hasValue ? "=" + w.value : "");
    }
  }
  return out;
}

TEST(OptionReader, SortsEachArgument) {
  const struct {
    const char* line;
    const char* words;
  } Cases[] = {
      {"--page=2 --page 3 a.sdt", "--page=2 --page=3 [a.sdt]"},
      {"--page= --page", "--page= --page"},  // a value given empty; none at the end
      // The next argument is a value unless it is an option.
      {"--page --all", "--page --all"},
      {"--page -h", "--page --help"},
      {"--page --", "--page"},
      {"--page -1 --page -x --page - --page -hV", "--page=-1 --page=-x --page=- --page=-hV"},
      // Flags and optional values take nothing from the next argument.
      {"--all x --synth y --synth=my.sf2", "--all [x] --synth [y] --synth=my.sf2"},
      {"--all=1", "--all=1"},  // the program refuses it with its message
      {"-h -V --help --version", "--help --version --help --version"},
      // Unknown: whatever begins with '-' and is no option of the table.
      {"-x -hV -h=1 --pages=1 --al -help ---", "?-x ?-hV ?-h ?--pages ?--al ?-help ?---"},
      // "-" alone, an empty argument, and all after "--" are operands.
      {"- '' -- --all -h -- x", "[-] [] [--all] [-h] [--] [x]"},
  };
  for (const auto& c : Cases) EXPECT_EQ(read(c.line), c.words) << c.line;
}

TEST(OptionReader, SettingsLinesAreLongOptions) {
  const struct {
    const char* line;
    const char* name;
    bool known, hasValue;
    const char* value;
  } Cases[] = {
      {"page=2", "--page", true, true, "2"},
      {"  --page 2  \r", "--page", true, true, "2"},
      {"page = 2", "--page", true, true, "2"},
      {"page\t= two words", "--page", true, true, "two words"},
      {"all", "--all", true, false, ""},
      {"synth my.sf2", "--synth", true, true, "my.sf2"},
      {"h", "--h", false, false, ""},  // no short options
      {"-h", "---h", false, false, ""},
      {"bogus=1", "--bogus", false, true, "1"},
  };
  for (const auto& c : Cases) {
    const CommandWord w = host::readSettingsLine(c.line, Table);
    EXPECT_EQ(w.name, c.name) << c.line;
    EXPECT_EQ(w.option != nullptr, c.known) << c.line;
    EXPECT_EQ(w.hasValue, c.hasValue) << c.line;
    EXPECT_EQ(w.value, c.value) << c.line;
  }
}

TEST(OptionReader, HelpLinesFromTheTable) {
  EXPECT_EQ(host::optionHelp(Table, 16, '='),
            "  --page=N      the page\n"
            "  --all         every page\n"
            "                of the song\n"
            "  --synth[=SF2]  the synthesizer\n"
            "  -h, --help    this text\n");
  EXPECT_EQ(host::optionHelp(std::span(Table, 1), 12, ' '), "  --page N  the page\n");
}

}  // namespace
