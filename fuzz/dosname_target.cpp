#include <string>
#include <vector>

#include "fuzz/fuzz_machine.hpp"
#include "fuzz/targets.hpp"
#include "machine/dos/dos.hpp"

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
}

}  // namespace fuzzing
