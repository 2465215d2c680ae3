#!/usr/bin/env bash
# fresh-check.sh's verdicts (scripts/fresh-check-verdict.sh) on canned output: each step as a
# passing run prints it and as a failing one would, and the release's verdict; and a step's
# run, on commands that print such output and end with a status.
set -euo pipefail
. "$(dirname "$0")/../scripts/fresh-check-verdict.sh"
. "$(dirname "$0")/support/shell_cases.sh"

judge() { # NAME GOT WANTED
  if [ "$2" = "$3" ]; then judged "$1"; else judged "$1" "got:    $2" "wanted: $3"; fi
}

# step STEP STATUS OUTPUT WANTED: the step's verdict on OUTPUT with STATUS.
step() {
  local got
  printf '%s\n' "$3" >"$dir/output"
  got=$(stepVerdict "$1" "$2" "$dir/output") && got="$got (true)" || got="$got (false)"
  judge "$1, status $2: $(head -n 1 <<<"$3")" "$got" "$4"
}

for name in debootstrap clone 'make run' 'make test' 'make bench' 'make bench-instructions' 'make check' ctest; do
  step "$name" 0 "100% tests passed, 0 tests failed out of 197" "ok (true)"
  step "$name" 2 "make: *** [Makefile:57: test] Error 8" "FAILED (status 2) (false)"
done

built='make: built cube_scene and cube_field in build/; make run shows one (PROGRAM=cube_field for the other)
make test runs the tests; make check the sanitized tests, valgrind and static analysis; make bench the benchmarks
make clean removes the build folders; make fresh-check tries these commands in new Debian roots; make reference-frames redraws the tests'"'"' references'
step make 0 "$built" "ok (true)"
step make 0 "$(head -n 2 <<<"$built")" "FAILED (the other targets not named) (false)"
step make 1 "$(tail -n 2 <<<"$built")" "FAILED (status 1, not said what it built) (false)"

gone='make run: the display :77 cannot be opened; without DISPLAY (make run DISPLAY=) cube_scene runs headless'
step 'make run, display gone' 2 "$gone
make: *** [Makefile:44: run] Error 1" "ok (true)"
step 'make run, display gone' 0 "$gone" "FAILED (status 0) (false)"
step 'make run, display gone' 2 "could not initialise GLFW: X11: Failed to open display :77" \
  "FAILED (not said that the display cannot be opened) (false)"

step 'make run PROGRAM=cube_field' 0 "screenshot: /root/cubes/build/cube_field.png
cube_field exit status: 0" "ok (true)"
step 'make run PROGRAM=cube_field' 0 "screenshot: /root/cubes/build/cube_field.png
cube_field exit status: 1" "FAILED (last line: cube_field exit status: 1) (false)"

step 'make clean' 0 "build
build-analysis
left after make clean:" "ok (true)"
step 'make clean' 0 "left after make clean: build-fuzz !! fuzz/corpus/crash-1" \
  "FAILED (left after make clean: build-fuzz !! fuzz/corpus/crash-1) (false)"
step 'make clean' 2 "ls: cannot access 'build-bench': No such file or directory" \
  "FAILED (status 2, what is left not said) (false)"

direct="=== cube_scene without a display:
could not initialise GLFW: X11: The DISPLAY environment variable is missing
=== status 1"
step cmake 0 "[100%] Built target cube_scene
$direct
screenshot: /root/cubes/build/cube_scene.png
cube_scene exit status: 0" "ok (true)"
step cmake 0 "=== cube_scene without a display:
could not initialise GLFW: X11: The DISPLAY environment variable is missing
=== status 0
cube_scene exit status: 0" "FAILED (cube_scene without a display said: === cube_scene without a display:
could not initialise GLFW: X11: The DISPLAY environment variable is missing
=== status 0) (false)"
step cmake 0 "$direct
cube_scene exit status: 1" "FAILED (last line: cube_scene exit status: 1) (false)"
step cmake 0 "screenshot: /root/cubes/build/cube_scene.png
cube_scene exit status: 0" "FAILED (cube_scene without a display said: nothing) (false)"

# ran STEP SCRIPT WANTED: judgedStep STEP on bash running SCRIPT, as "LINES (true|false)",
# and what it kept of SCRIPT's output, which must be all of it, standard error too.
ran() {
  local got kept
  got=$(judgedStep "$1" "$dir/ran" bash -c "$2") && got="$got (true)" || got="$got (false)"
  kept=$(bash -c "$2" 2>&1) || true
  judge "$1, run: $2" "$got
$(<"$dir/ran.verdict")
$(<"$dir/ran")" "$3
$kept"
}
ran 'make test' 'echo "100% tests passed, 0 tests failed out of 197"' \
  "100% tests passed, 0 tests failed out of 197
=== make test: ok (true)
ok"
ran 'make test' 'echo "make: *** [Makefile:57: test] Error 8" >&2; exit 2' \
  "make: *** [Makefile:57: test] Error 8
=== make test: FAILED (status 2) (false)
FAILED (status 2)"
ran 'make run, display gone' "echo '$gone' >&2; exit 2" \
  "$gone
=== make run, display gone: ok (true)
ok"

judge "a release whose steps all passed" "$(releaseVerdict "")" pass
judge "a release with failed steps" "$(releaseVerdict "make test, make check")" "FAIL (make test, make check)"

tally "fresh-check verdicts"
