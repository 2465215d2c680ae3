# The verdicts of fresh-check.sh: each step's, from its status and what it printed (standard
# output and error together, as they came), and each release's, from the steps that failed;
# apart, so that tests/fresh_check_test.sh can try them on canned output, and the run of a
# step that they are taken from, on commands that print it.
#   . scripts/fresh-check-verdict.sh
#   judgedStep NAME OUTPUT-FILE COMMAND...   runs COMMAND, what it prints passed on as it
#                                         comes and kept in OUTPUT-FILE; then prints
#                                         "=== NAME: VERDICT" and keeps VERDICT in
#                                         OUTPUT-FILE.verdict; false if the step failed
#   stepVerdict NAME STATUS OUTPUT-FILE   prints "ok", true; or "FAILED (what was wrong)", false
#   releaseVerdict FAILED-STEPS           prints "pass", or "FAIL (FAILED-STEPS)"

judgedStep() {
  local name=$1 out=$2 status
  shift 2
  { status=0 && "$@" 2>&1 || status=$?; echo "$status" >"$out.status"; } | tee "$out"
  status=0
  stepVerdict "$name" "$(<"$out.status")" "$out" >"$out.verdict" || status=1
  echo "=== $name: $(<"$out.verdict")"
  return "$status"
}

stepVerdict() {
  local name=$1 status=$2 out=$3 last wrong=() direct
  last=$(tail -n 1 "$out")
  # make run where the display is gone must fail, saying so on standard error (the step keeps
  # only that stream); every other step must succeed.
  if [ "$name" = 'make run, display gone' ]; then
    [ "$status" != 0 ] || wrong+=("status 0")
    grep -qx 'make run: the display :77 cannot be opened; without DISPLAY (make run DISPLAY=) cube_scene runs headless' \
      "$out" || wrong+=("not said that the display cannot be opened")
  else
    [ "$status" = 0 ] || wrong+=("status $status")
  fi
  case $name in
    # A bare make names the other targets.
    make)
      grep -q '^make: built cube_scene and cube_field in build/; make run shows one' "$out" ||
        wrong+=("not said what it built")
      grep -q '^make clean removes the build folders; make fresh-check' "$out" || wrong+=("the other targets not named") ;;
    'make run PROGRAM=cube_field')
      [ "$last" = "cube_field exit status: 0" ] || wrong+=("last line: $last") ;;
    # The step ends with what is left of the build folders and of git's ignored files.
    'make clean')
      grep -qx 'left after make clean:' "$out" ||
        wrong+=("$(grep -m 1 '^left after make clean: ' "$out" || echo "what is left not said")") ;;
    # The program started where there is no display says only that, between two marks, and
    # fails; the headless runner of that build shows it.
    cmake)
      direct=$(sed -n '/^=== cube_scene without a display:$/,/^=== status /p' "$out")
      [ "$direct" = "=== cube_scene without a display:
could not initialise GLFW: X11: The DISPLAY environment variable is missing
=== status 1" ] || wrong+=("cube_scene without a display said: ${direct:-nothing}")
      [ "$last" = "cube_scene exit status: 0" ] || wrong+=("last line: $last") ;;
  esac
  [ ${#wrong[@]} -gt 0 ] || { echo ok; return 0; }
  local said="" one
  for one in "${wrong[@]}"; do said+="${said:+, }$one"; done
  echo "FAILED ($said)"
  return 1
}

releaseVerdict() {
  if [ -z "$1" ]; then echo pass; else echo "FAIL ($1)"; fi
}
