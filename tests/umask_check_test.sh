#!/usr/bin/env bash
# umask-and-interrupt-check.sh's verdict on each run (scripts/umask-and-interrupt-verdict.sh),
# on canned logs as runs that pass write them and as runs that fail, or never happened, do.
set -euo pipefail
. "$(dirname "$0")/../scripts/umask-and-interrupt-verdict.sh"
. "$(dirname "$0")/support/shell_cases.sh"
log=$dir/run.log

# check NAME ACTION LOG WANTED: the verdict on LOG for ACTION, as "LINE (true|false)"; @LOG in
# WANTED stands for the log's path.
check() {
  local got
  printf '%s\n' "$3" >"$log"
  got=$(runVerdict "run" "$log" 7 "$2") && got="$got (true)" || got="$got (false)"
  if [ "$got" = "${4//@LOG/$log}" ]; then judged "$1"; else judged "$1" "got:    $got" "wanted: ${4//@LOG/$log}"; fi
}

nothingLeft='check: still running: 
check: of what the killed binary started, still running: 
check: left in /tmp: '
passedAll='100% tests passed, 0 tests failed out of 201'

check "make test passed, nothing left" test "check: make test started
$passedAll
check: make test status 0
$nothingLeft" "run: pass in 7 s ($passedAll; make test status 0); nothing left running or in /tmp (true)"
check "unshare failed: the run never happened" test "unshare: unshare failed: Operation not permitted" \
  "run: FAIL in 7 s: make test did not run (unshare: unshare failed: Operation not permitted); log: @LOG (false)"
check "nothing at all in the log" interrupt "" "run: FAIL in 7 s: make test did not run (nothing said); log: @LOG (false)"
check "make test failed before its tests, its packages missing" test "check: make test started
install-deps: missing: libgtest-dev; as root run: bash /root/cubes/scripts/install-deps.sh test
check: make test status 2
$nothingLeft" "run: FAIL in 7 s: make test status 2; no tests ran; log: @LOG (false)"
check "make test ended 0 without a test" test "check: make test started
No tests were found!!!
check: make test status 0
$nothingLeft" "run: FAIL in 7 s: no tests ran; log: @LOG (false)"
check "make test passed, but a server and a folder left" test "check: make test started
$passedAll
check: make test status 0
check: still running: Xvfb 
check: of what the killed binary started, still running: 
check: left in /tmp: cubes-a1b2c3 " \
  "run: FAIL in 7 s: still running: Xvfb; left in /tmp: cubes-a1b2c3; log: @LOG (false)"
check "the run ended before its checks" test "check: make test started
$passedAll
check: make test status 0" "run: FAIL in 7 s: not checked: still running; not checked: of what the killed binary started, still running; not checked: left in /tmp; log: @LOG (false)"

check "Ctrl-C during the tests" interrupt "check: make test started
check: Ctrl-C once a test had started: /root/cubes/build/shell_test
make: *** [Makefile:57: test] Interrupt
check: make test status 130
$nothingLeft" "run: pass in 7 s (stopped during the tests; make test status 130); nothing left running or in /tmp (true)"
check "make test failed before its first test: no Ctrl-C" interrupt "check: make test started
install-deps: missing: libgtest-dev; as root run: bash /root/cubes/scripts/install-deps.sh test
check: make test ended before its first test started
check: make test status 2
$nothingLeft" "run: FAIL in 7 s: make test ended before its first test started, so it was not interrupted; log: @LOG (false)"
check "Ctrl-C too late: make test had ended" interrupt "check: make test started
check: Ctrl-C once a test had started: /root/cubes/build/shell_test
$passedAll
check: make test status 0
$nothingLeft" "run: FAIL in 7 s: make test was not stopped (it ended with status 0); log: @LOG (false)"

check "kill -9 of a test binary" kill-one "check: make test started
check: killing shell_test (4242) with kill -9; it had started: Xvfb cube_scene 
99% tests passed, 1 tests failed out of 201
check: make test status 2
$nothingLeft" "run: pass in 7 s (99% tests passed, 1 tests failed out of 201; make test status 2); nothing left running or in /tmp (true)"
check "no test binary to kill" kill-one "check: make test started
check: no test binary with a program under test seen before make test ended
check: make test status 2
$nothingLeft" "run: FAIL in 7 s: no test binary with a program under test to kill; log: @LOG (false)"
check "kill -9 of a test binary, yet make test passed" kill-one "check: make test started
check: killing shell_test (4242) with kill -9; it had started: Xvfb cube_scene 
$passedAll
check: make test status 0
$nothingLeft" "run: FAIL in 7 s: make test passed with a test binary killed; log: @LOG (false)"
check "kill -9 of a test binary, its program left running" kill-one "check: make test started
check: killing shell_test (4242) with kill -9; it had started: Xvfb cube_scene 
99% tests passed, 1 tests failed out of 201
check: make test status 2
check: still running: 
check: of what the killed binary started, still running: cube_scene 
check: left in /tmp: " \
  "run: FAIL in 7 s: of what the killed binary started, still running: cube_scene; log: @LOG (false)"

tally "umask-and-interrupt verdicts"
