# What the shell tests of our scripts share: a scratch folder of their own, $dir, removed when
# they end, in $TMPDIR or in /tmp where TMPDIR names no usable folder (as the compiler and the
# harness fall back); and the tally of their cases.
#   . "$(dirname "$0")/support/shell_cases.sh"
#   judged NAME [WRONG...]   the case passed if nothing was wrong; else it is named, each thing
#                            that was wrong on a line of its own below
#   tally WHAT               the count of passed and failed cases, false if any failed
dir=$(mktemp -d 2>/dev/null || mktemp -d -p /tmp)
trap 'rm -rf "$dir"' EXIT
passed=0 failed=0

judged() {
  local name=$1
  shift
  if [ $# -eq 0 ]; then passed=$((passed + 1)) && return 0; fi
  failed=$((failed + 1))
  printf 'FAILED: %s:\n' "$name"
  printf '  %s\n' "$@"
}

tally() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
