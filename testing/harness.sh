# The shell tests' harness, sourced by each test once it has read its
# arguments (relative paths among them resolved: the test then runs in
# its own folder):
#
#   work                      a folder of the test's own under the system's
#                             temporary folder (TMPDIR), removed at the end;
#                             the test runs in it, so that nothing the test
#                             or a faulty program writes lands elsewhere
#   at_exit COMMAND           runs COMMAND at the end, before the folder goes
#   fail WHAT                 counts a failure and tells it
#   expect WHAT WANTED GOT    an exit status
#   contains WHAT FILE TEXT   FILE holds TEXT
#   same WHAT FILE-A FILE-B   the two files are alike, byte for byte
#   finish                    the tally, and the exit status: 0 when
#                             nothing failed, else 1
work=$(mktemp -d "${TMPDIR:-/tmp}/tavri-test.XXXXXX") || exit 2
failures=0
harnessAtExit=
at_exit() { harnessAtExit="$harnessAtExit $*;"; }
trap 'eval "$harnessAtExit"; rm -rf "$work"' EXIT
cd "$work" || exit 2

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect() {
  [ "$2" = "$3" ] || fail "$1: exit status $3, wanted $2"
}
contains() {
  grep -qF -- "$3" "$2" || fail "$1: no '$3' in: $(cat "$2")"
}
same() {
  cmp -s "$2" "$3" || fail "$1: $2 differs from $3"
}
finish() {
  echo "$((failures == 0 ? 1 : 0)) passed, $((failures > 0 ? 1 : 0)) failed"
  exit $((failures > 0))
}
