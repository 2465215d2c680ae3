# The verdict on one run of umask-and-interrupt-check.sh, from the lines its run
# (umask-and-interrupt-run.sh) wrote to the log: apart, so that tests/umask_check_test.sh can
# try it on canned logs. A run passes only where its lines show that make test ran, and ran
# to the moment its action needs: to its end with every test passed, or into its tests for
# the interruptions, which must then stop it; and nothing may be left running or in /tmp.
#   . scripts/umask-and-interrupt-verdict.sh
#   runVerdict LABEL LOG SECONDS ACTION   prints the run's line; true if it passed

runVerdict() {
  local label=$1 log=$2 seconds=$3 action=$4 status tests line problems=() said=""
  status=$(sed -n 's/^check: make test status //p' "$log")
  if [ -z "$status" ]; then
    line=$(grep -v '^check:' "$log" | tail -n 1)
    echo "$label: FAIL in $seconds s: make test did not run (${line:-nothing said}); log: $log"
    return 1
  fi
  tests=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1) || true
  case $action in
    test)
      [ "$status" = 0 ] || problems+=("make test status $status")
      [ -n "$tests" ] || problems+=("no tests ran") ;;
    interrupt)
      grep -q '^check: Ctrl-C once a test had started: ' "$log" ||
        problems+=("make test ended before its first test started, so it was not interrupted")
      [ "$status" != 0 ] || problems+=("make test was not stopped (it ended with status 0)") ;;
    kill-one)
      grep -q '^check: killing ' "$log" || problems+=("no test binary with a program under test to kill")
      [ "$status" != 0 ] || problems+=("make test passed with a test binary killed") ;;
  esac
  for line in 'still running' 'of what the killed binary started, still running' 'left in /tmp'; do
    if ! grep -q "^check: $line:" "$log"; then problems+=("not checked: $line"); continue; fi
    said=$(sed -n "s|^check: $line: *||p" "$log" | sed 's/ *$//')
    [ -z "$said" ] || problems+=("$line: $said")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    echo "$label: pass in $seconds s (${tests:-stopped during the tests}; make test status $status); nothing left running or in /tmp"
    return 0
  fi
  said=""
  for line in "${problems[@]}"; do said+="${said:+; }$line"; done
  echo "$label: FAIL in $seconds s: $said; log: $log"
  return 1
}
