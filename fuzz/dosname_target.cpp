#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/dos_names.hpp"
#include "machine/sjis.hpp"

namespace fuzzing {

namespace {

// The directory search's match written another way, as a table of which
// part of the pattern matches which part of the name: '*' any run of
// bytes, '?' one byte or nothing at the end, ASCII letters alike in either
// case; name and extension matched apart, split at the last '.'.
char folded(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool partMatches(const std::string& p, const std::string& n) {
  // at[i][j]: pattern from i matches name from j.
  std::vector<std::vector<bool>> at(p.size() + 1, std::vector<bool>(n.size() + 1, false));
  at[p.size()][n.size()] = true;
  for (size_t i = p.size(); i-- > 0;) {
    for (size_t j = n.size() + 1; j-- > 0;) {
      const bool more = j < n.size();
      if (p[i] == '*') {
        at[i][j] = at[i + 1][j] || (more && at[i][j + 1]);
      } else if (p[i] == '?') {
        at[i][j] = more ? at[i + 1][j + 1] : at[i + 1][j];
      } else {
        at[i][j] = more && folded(p[i]) == folded(n[j]) && at[i + 1][j + 1];
      }
    }
  }
  return at[0][0];
}

void split(const std::string& s, std::string& base, std::string& ext) {
  const size_t dot = s.rfind('.');
  base = dot == std::string::npos ? s : s.substr(0, dot);
  ext = dot == std::string::npos ? "" : s.substr(dot + 1);
}

bool referenceMatch(const std::string& pattern, const std::string& name) {
  std::string pb, pe, nb, ne;
  split(pattern, pb, pe);
  split(name, nb, ne);
  return partMatches(pb, nb) && partMatches(pe, ne);
}

// A name DOS holds as it stands: 1 to 8 bytes of base, up to 3 of
// extension, whole double-byte characters, no byte DOS refuses.
bool heldAsItStands(const std::string& name) {
  return pc98::dosNameHeldAsItIs(name) && name.size() <= 12 &&
         pc98::dosParseName(name) == std::optional<std::string>(name);
}

// Every host name gets a DOS name DOS holds, and no two the same bytes
// (names alike but for case are told apart by their exact spelling).
void checkHostNames(const std::string& input) {
  std::vector<std::string> hosts;
  size_t from = 0;
  for (size_t i = 0; i <= input.size() && hosts.size() < 8; ++i) {
    if (i == input.size() || input[i] == '\n') {
      const std::string h = input.substr(from, i - from);
      const bool fresh = std::find(hosts.begin(), hosts.end(), h) == hosts.end();
      if (!h.empty() && fresh && h.find('/') == std::string::npos &&
          h.find('\0') == std::string::npos && h != "." && h != "..") {
        hosts.push_back(h);
      }
      from = i + 1;
    }
  }
  const std::vector<std::string> dos = pc98::hostDosNames(hosts);
  check(dos.size() == hosts.size(), "a DOS name for every host name");
  for (size_t i = 0; i < dos.size(); ++i) {
    check(heldAsItStands(dos[i]), "a host name's DOS name is one DOS holds as it stands");
    for (size_t k = 0; k < i; ++k) check(dos[i] != dos[k], "no two host names share a DOS name");
  }
}

}  // namespace

// Names come from the directory search, which shows none longer than 12
// bytes; patterns from the program, which asks with short ones.
void dosNameTarget(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  if (nul == std::string::npos) return;
  const std::string pattern = input.substr(0, std::min<size_t>(nul, 16));
  const std::string name = input.substr(nul + 1, 12);
  check(pc98::dosNameMatches(pattern, name) == referenceMatch(pattern, name),
        "the match agrees with the table of part matches");
  // The name as DOS reads it: held as it stands, and read again the same.
  if (const auto parsed = pc98::dosParseName(input.substr(nul + 1))) {
    check(heldAsItStands(*parsed), "a parsed name is one DOS holds as it stands");
  }
  // The rest as host names, one a line.
  checkHostNames(input.substr(nul + 1));
}

}  // namespace fuzzing
