/*
 * Sorts command-line arguments and settings lines into CommandWord values by looking names up in
 * the caller's table. Both readers build an option's word with optionWord, which splits at the
 * first '='. readCommandLine may then take the following argument as the value, while
 * readSettingsLine first rewrites its line into the "--name=value" form. The words hold pointers
 * to table entries, so the table must outlive them.
 */
#include "host/common/option_reader.hpp"

namespace host {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// An argument after an option that needs a value is that value unless it
// is an option itself.
bool takesAsValue(std::string_view next, OptionTable table) {
  if (startsWith(next, "--")) return false;
  const OptionInfo* option = findOption(table, next);
  // Only the table's own short options are held back: "-1" passes as a value, "-h" does not if the
  // table has it.
  return option == nullptr || option->shortName == nullptr || next != option->shortName;
}

// "--name" or "--name=value" as a word of the table.
CommandWord optionWord(std::string_view text, OptionTable table) {
  CommandWord w;
  w.text = std::string(text);
  w.isOption = true;
  const size_t eq = text.find('=');
  w.name = std::string(text.substr(0, eq));
  if (eq != std::string_view::npos) {
    w.hasValue = true;
    w.value = std::string(text.substr(eq + 1));
  }
  w.option = findOption(table, w.name);
  // A short option is a whole argument ("-h"); "-h=x" is none.
  if (w.option && !startsWith(w.name, "--") && w.hasValue) w.option = nullptr;
  return w;
}

}  // namespace

const OptionInfo* findOption(OptionTable table, std::string_view name) {
  for (const OptionInfo& o : table) {
    if (name == o.name || (o.shortName && name == o.shortName)) return &o;
  }
  return nullptr;
}

std::vector<CommandWord> readCommandLine(int argc, const char* const* argv, OptionTable table) {
  std::vector<CommandWord> words;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // The size test comes first, so arg[0] is not read from an empty argument.
    if (!options || arg.size() < 2 || arg[0] != '-') {
      CommandWord operand;
      operand.text = std::string(arg);
      words.push_back(std::move(operand));
      continue;
    }
    CommandWord w = optionWord(arg, table);
    // A required value that is absent, at the end of the line or before another option, leaves
    // hasValue false for the caller to notice.
    if (w.option && w.option->value == OptionValue::Required && !w.hasValue && i + 1 < argc &&
        takesAsValue(argv[i + 1], table)) {
      w.value = argv[++i];
      w.hasValue = true;
    }
    words.push_back(std::move(w));
  }
  return words;
}

CommandWord readSettingsLine(std::string_view line, OptionTable table) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  std::string text = startsWith(line, "--") ? std::string(line) : "--" + std::string(line);
  // "name value", "name = value" as "name=value": the first '=' or blank
  // ends the name.
  const size_t end = text.find_first_of("= \t");
  // For "--page = 2", end is 6; v moves past the blank to the '=' at 7, then to the '2' at 9,
  // giving "--page=2". A '=' later in the value stays part of it.
  if (end != std::string::npos) {
    size_t v = end;
    while (v < text.size() && blank(text[v])) ++v;
    if (v < text.size() && text[v] == '=') ++v;
    while (v < text.size() && blank(text[v])) ++v;
    text = text.substr(0, end) + "=" + text.substr(v);
  }
  CommandWord w = optionWord(text, table);
  if (w.option && !startsWith(w.name, "--")) w.option = nullptr;
  return w;
}

std::string optionHelp(OptionTable table, size_t column, char separator) {
  std::string help;
  for (const OptionInfo& o : table) {
    if (!o.help) continue;
    std::string left = "  ";
    if (o.shortName) left += std::string(o.shortName) + ", ";
    left += o.name;
    if (o.value == OptionValue::Required) left += separator + std::string(o.valueName);
    if (o.value == OptionValue::Optional) left += "[=" + std::string(o.valueName) + "]";
    // With column 16, "  --page=N" (10 characters) gets 6 blanks, and "  --synth[=SF2]" (15) gets
    // the minimum of two. The test also keeps the unsigned subtraction from wrapping.
    left += left.size() + 2 > column ? std::string(2, ' ') : std::string(column - left.size(), ' ');
    help += left;
    for (const char* c = o.help; *c; ++c) {
      help += *c;
      if (*c == '\n') help += std::string(column, ' ');
    }
    help += '\n';
  }
  return help;
}

}  // namespace host
