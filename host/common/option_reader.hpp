// The command line's options, read one way for every program (tavri,
// tavri-export, tavri-import), each program with its table of options:
//
//   --name=VALUE, --name VALUE   an option that needs a value (the next
//                                argument, unless it begins with "--" or
//                                is one of the table's short options)
//   --name, --name=VALUE         an option whose value is optional: only
//                                after '=', never the next argument
//   --name                       a flag
//   -h, -V                       short options, each a whole argument
//                                ("-hV" is no option of any table)
//   --                           ends the options: every later argument
//                                is an operand, whatever it begins with
//   -                            an operand (standard input or output)
//
// Every other argument that begins with '-' stands where an option does,
// and is unknown when the table has no such option. The reader only sorts
// the words; what an option does, and the message for a missing, bad or
// unexpected value or an unknown option, is the program's.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// How an option takes its value.
enum class OptionValue {
  None,      // a flag
  Required,  // --name=VALUE or --name VALUE
  Optional,  // --name or --name=VALUE
};

// One option of a program's table.
struct OptionInfo {
  int id;                        // the program's own number for it
  const char* name;              // "--page"
  const char* shortName;         // "-h", or nullptr
  OptionValue value;             // whether and how it takes a value
  const char* valueName;         // the value as the help shows it ("N"), nullptr for a flag
  const char* help;              // its help: one line, or more after '\n'
  bool commandLineOnly = false;  // never read from a settings file
};

using OptionTable = std::span<const OptionInfo>;

// One argument of the command line as read (an option written with its
// value as the next argument is one word).
struct CommandWord {
  std::string text;       // the argument as given ("--page=2", "MINUET.SDT")
  bool isOption = false;  // it stands where an option does
  // The table's entry; nullptr for an operand or an unknown option.
  const OptionInfo* option = nullptr;
  std::string name;       // an option's name as given, before any '='
  bool hasValue = false;  // a value was given (after '=', or as the next argument)
  std::string value;

  bool unknown() const { return isOption && option == nullptr; }
};

// The table's entry of an option named `name` ("--page" or a short "-h").
const OptionInfo* findOption(OptionTable table, std::string_view name);

// argv[1 .. argc) read with the table, in order.
std::vector<CommandWord> readCommandLine(int argc, const char* const* argv, OptionTable table);

// One settings line, "name", "name=value", "name value" or with its "--"
// ("--scale 2"), as the word the command line's "--name=value" would be:
// the same table, no short options, no next argument.
CommandWord readSettingsLine(std::string_view line, OptionTable table);

// The help of the table's options, a line each: "  -h, --help", the value
// after `separator` ('=' or ' ', "[=VALUE]" for an optional one), padded to
// `column` (or two blanks when longer), then the option's help; its
// further lines indented to `column`. Entries without help are left out.
std::string optionHelp(OptionTable table, size_t column, char separator);

}  // namespace host
