#!/bin/sh
# The include rules of the layers (docs/architecture.md), checked over the
# source tree: prints each include that breaks one and exits 1, else 0.
# The testing layer (testing/) stands above the program and the hosts and
# may include both; only tests, benchmarks and test support include it.
#
#   scripts/include-graph-check.sh [SOURCE]
set -u
source=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$source" || exit 2
program="base display input score playback drivers app data"
parts="display input score playback drivers"

# Lists "file: include" for the files given on standard input.
includes() {
  while read -r f; do
    sed -n 's/^#include "\([^"]*\)".*/\1/p' "$f" | while read -r i; do echo "$f: $i"; done
  done
}
report() {
  while read -r line; do echo "$1: $line"; done
}
# The program's own code: not its tests, benchmarks or test support.
programCode() {
  for d in $1; do find "$d" -name '*.[ch]pp' ! -name '*_test.cpp' ! -name '*bench*' ! -path '*/testing/*'; done
}
programTests() {
  for d in $program; do find "$d" -name '*.[ch]pp' \( -name '*_test.cpp' -o -name '*bench*' \) ! -path '*/testing/*'; done
}
programTestSupport() {
  for d in $program; do find "$d" -path '*/testing/*' -name '*.[ch]pp'; done
}
# Everything but tests, benchmarks and test support, in every layer.
notTests() {
  for d in $program machine host tools fuzz; do
    find "$d" -name '*.[ch]pp' ! -name '*_test.cpp' ! -name '*bench*' ! -path '*/testing/*'
  done
}

out=$(
  programCode base | includes | grep -v ': base/' | grep -v ': machine/interface.hpp$' |
    report "base stands on nothing but itself and the machine interface"
  programCode "$parts" | includes | grep ': app/' | report "a part includes the top"
  programCode "$program" | includes | grep ': machine/' | grep -v ': machine/interface.hpp$' |
    report "the program reaches the machine only through its interface"
  programCode "$program" | includes | grep ': host/' | report "the program includes a host header"
  find machine -name '*.[ch]pp' | includes | grep -v ': machine/' | report "the machine includes outside itself"
  find host -name '*.[ch]pp' | includes | grep -E ': (base|display|input|score|playback|drivers|app)/' |
    grep -v ': app/main.hpp$' | report "a host reaches the program past its entry"
  programTests | includes | grep ': host/' |
    report "a program test includes a host header (the testing layer, testing/, has what they need)"
  programTestSupport | includes | grep ': host/' |
    report "the program's test support includes a host header (what needs the hosts is in testing/)"
  notTests | includes | grep ': testing/' | report "code that is no test includes the testing layer"
  find tools fuzz -name '*.[ch]pp' | includes | grep -E ': (base|display|input|score|playback|drivers|app)/' |
    grep -v -E ': app/(session|main)\.hpp$' |
    report "a tool or fuzz target reaches the program past its door (app/session.hpp)"
)
[ -z "$out" ] && exit 0
echo "$out"
exit 1
