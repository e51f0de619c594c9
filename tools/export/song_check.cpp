/*
 * Checks a song file line by line, without loading it into the Score. Each line is split into
 * fields at white space; the first line that is not blank must be a header and the others must be
 * steps. Reading stops at the first fault, so the message names the earliest damaged line.
 */
#include "tools/export/song_check.hpp"

#include <cctype>
#include <vector>

#include "app/textfile.hpp"
#include "score/song.hpp"

namespace {

constexpr int lineRoom = 1024;  // far beyond the 65 characters of a step line

// The casts to unsigned char matter because the character tests are undefined for negative values,
// which bytes from 0x80 up can be where char is signed.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Needs a field that is not empty, which fieldsOf ensures. The sign counts towards the four
// characters: "-120" passes, "+1200" and a lone "-" do not.
bool isDecimal(const std::string& f) {
  size_t i = (f[0] == '+' || f[0] == '-') ? 1 : 0;
  if (i == f.size() || f.size() > 4) return false;
  for (; i < f.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(f[i]))) return false;
  }
  return true;
}

bool isHex(const std::string& f, size_t maxDigits) {
  if (f.size() > maxDigits) return false;
  for (char c : f) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Even fields are codes of up to four digits, odd ones places of up to two.
bool isStepLine(const std::vector<std::string>& fields) {
  if (fields.size() != 2 * slotsPerStep) return false;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!isHex(fields[i], i % 2 == 0 ? 4 : 2)) return false;
  }
  return true;
}

}  // namespace

bool songFileWhole(const char* dosName, std::string& problem) {
  TextFile file;
  if (!textOpen(file, dosName)) {
    problem = "cannot be opened";
    return false;
  }
  char buffer[lineRoom];
  int lineNumber = 0;
  int steps = 0;
  bool header = false;
  bool whole = true;
  while (whole && textReadLine(file, buffer, lineRoom)) {
    const std::string line = buffer;
    // A line longer than the buffer comes in pieces; none is a step line.
    const bool complete = line.size() < size_t(lineRoom - 1) || line.back() == '\n';
    ++lineNumber;
    const std::vector<std::string> fields = fieldsOf(line);
    // Blank lines are skipped but still counted, so the reported number is the line's place in the
    // file.
    if (fields.empty() && complete) continue;
    if (!header) {
      whole = complete && fields.size() == 3 && isDecimal(fields[0]) && isDecimal(fields[1]) &&
              isDecimal(fields[2]);
      if (!whole) problem = "is damaged: line " + std::to_string(lineNumber) +
                            " is no header (tempo, channel, voice)";
      header = true;
      continue;
    }
    if (!isStepLine(fields)) {
      problem = "is damaged: line " + std::to_string(lineNumber) +
                " is no step (eight code and place pairs)";
      whole = false;
    } else if (++steps > scoreCapacity) {
      problem = "is damaged: it holds more than " + std::to_string(scoreCapacity) + " steps";
      whole = false;
    }
  }
  // Reached after a fault too, since the loop ends through `whole` and does not return.
  textClose(file);
  // A file with no lines, or blank ones only, gets here with `whole` still true.
  if (whole && !header) {
    problem = "is damaged: it has no header line";
    whole = false;
  }
  return whole;
}
