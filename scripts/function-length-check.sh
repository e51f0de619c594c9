#!/bin/sh
# No function of the tree's C++ sources, tests included, runs over 100
# lines: prints each one that does (file, line, length, name) and exits 1,
# else 0. The functions and their last lines are universal-ctags' (Debian
# package universal-ctags); exit status 77 without it.
#
#   scripts/function-length-check.sh [SOURCE]
set -u
source=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$source" || exit 2
limit=100
ctags --version 2>/dev/null | grep -q "Universal Ctags" ||
  { echo "universal-ctags is not installed"; exit 77; }

sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files '*.cpp' '*.hpp'
  else
    find . \( -name 'build*' -prune \) -o \( -name '*.cpp' -o -name '*.hpp' \) -print
  fi
}

long=$(sources | ctags -L - -x --languages=C++ --kinds-C++=f --fields=+e \
  --_xformat='%F	%n	%{end}	%N' 2>/dev/null |
  awk -F'\t' -v limit="$limit" '$3 != "" && $3 - $2 + 1 > limit {
    printf "%s:%d: %d lines: %s\n", $1, $2, $3 - $2 + 1, $4 }')
[ -z "$long" ] && exit 0
echo "functions over $limit lines:"
echo "$long"
exit 1
