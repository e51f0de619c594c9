#!/usr/bin/env bash
# The program's texts, byte for byte, from three compilations of a listing
# of every non-ASCII literal of the program's sources: GCC with Shift-JIS
# as its execution character set reading them as written, and GCC and
# clang reading them as tavri-program-texts escapes them.
# Usage: compilers_test.sh TOOL GXX CLANGXX ROOT SOURCE...
set -euo pipefail
tool=$1 gxx=$2 clangxx=$3 root=$4
shift 4
. "$(dirname "$0")/../../testing/harness.sh"

"$tool" --listing original "$work/original.cpp" "$root" "$@"
"$tool" --listing escaped "$work/escaped.cpp" "$root" "$@"

"$gxx" -std=c++20 -finput-charset=UTF-8 -fexec-charset=CP932 -o "$work/gcc-cp932" "$work/original.cpp"
"$gxx" -std=c++20 -o "$work/gcc" "$work/escaped.cpp"
"$work/gcc-cp932" >"$work/gcc-cp932.txt"
"$work/gcc" >"$work/gcc.txt"

# The entry of the save command, 新規.SDT, is among them.
if ! grep -q '^app/filecommands.hpp:[0-9]* 90 56 8b 4b 2e 53 44 54$' "$work/gcc-cp932.txt"; then
  echo "the listing lacks the text 新規.SDT of app/filecommands.hpp" >&2
  exit 1
fi
lines=$(wc -l <"$work/gcc.txt")
diff -u "$work/gcc-cp932.txt" "$work/gcc.txt"

if [ -z "$clangxx" ]; then
  echo "no clang++: only GCC compared"
  exit 77
fi
"$clangxx" -std=c++20 -o "$work/clang" "$work/escaped.cpp"
"$work/clang" >"$work/clang.txt"
diff -u "$work/gcc.txt" "$work/clang.txt"
echo "$lines texts alike from GCC (Shift-JIS and escaped) and clang"
