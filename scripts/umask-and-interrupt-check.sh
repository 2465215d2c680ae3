#!/usr/bin/env bash
# make test as hardened and interrupted set-ups meet it, each in a fresh clone of this
# checkout's HEAD with a /tmp of its own: under umask 077 and 027, as root and as another user;
# then make test interrupted with Ctrl-C 20 s in, and make test with one test binary killed
# (kill -9) while it runs. After each, nothing it started may still run and nothing may be left
# in /tmp. Prints one line per run and a count. Needs root (it switches users and gives each run
# a private /tmp); the other user is created if missing.
#   bash scripts/umask-and-interrupt-check.sh [USER]      (default: tester)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(git -C "$here" rev-parse --show-toplevel)
user=${1:-tester}
logs=$top/build-umask-check

[ "$(id -u)" -eq 0 ] || { echo "umask-and-interrupt-check: needs root (other users, a private /tmp per run)"; exit 1; }
if ! id "$user" >/dev/null 2>&1; then
  echo "umask-and-interrupt-check: adding user $user (useradd --create-home)"
  useradd --create-home --shell /bin/bash "$user"
fi
userHome=$(getent passwd "$user" | cut -d: -f6)

mkdir -p "$logs"
# Root's clones sit in a folder as closed as root's home; the other user's in its home.
work=$(mktemp -d /var/tmp/umask-check.XXXXXX)
userWork=$(runuser -u "$user" -- mktemp -d "$userHome/umask-check.XXXXXX")
trap 'rm -rf "$work" "$userWork"' EXIT
git -C "$top" bundle create -q "$work/repo.bundle" HEAD
passed=0 failed=0

# clone WHO MASK DIR: HEAD cloned under that umask, then given to WHO.
clone() {
  (umask "$2" && git -c advice.detachedHead=false clone -q "$work/repo.bundle" "$3")
  [ "$1" = root ] || chown -R "$1:" "$3"
}

# The commands a run is made of, executed in a private /tmp and network namespace (Xvfb also
# listens on an abstract socket named after its display, which only the network namespace
# keeps apart from the servers of other test runs on the machine): a login-like environment for
# WHO, make in a session of its own (so that all it starts can be found), then the checks.
# inPrivateTmp WHO MASK DIR ACTION, ACTION one of: test, interrupt, kill-one.
inPrivateTmp() {
  local home=/root
  [ "$1" = root ] || home=$userHome
  # shellcheck disable=SC2016 # the script in single quotes is the inner shell's
  unshare -m -n bash -c '
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    who=$1 mask=$2 dir=$3 action=$4 home=$5
    # A job started with & would ignore SIGINT; a terminal starts its foreground job with the
    # default action, which env restores.
    setsid env --default-signal=INT,QUIT runuser -u "$who" -- \
      env -i HOME="$home" PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
      bash -c "umask $mask && cd \"$dir\" && exec make test ${JOBS:+JOBS=$JOBS}" </dev/null &
    session=$!
    trap '\''kill -TERM -- "-$session" 2>/dev/null; exit 130'\'' INT TERM
    case $action in
      interrupt)
        sleep 20
        kill -INT -- "-$session" ;;
      kill-one)
        # A test binary whose program under test runs: killed, and what it started noted.
        victim=""
        for _ in $(seq 1200); do
          victim=$(ps -s "$session" -o pid=,comm= | awk "\$2 ~ /_test\$/ { print \$1 }" | while read -r p; do
            pgrep -P "$p" -x "cube_scene|cube_field" >/dev/null && { echo "$p"; break; }; done)
            [ -z "$victim" ] || break
          sleep 0.1
        done
        [ -n "$victim" ] || { echo "check: no test binary with a program under test seen"; kill -INT -- "-$session"; }
        started=$(pgrep -d, -P "$victim")
        echo "check: killing $(ps -o comm= -p "$victim") ($victim) with kill -9; it had started: $(ps -o comm= -p "$started" | tr "\n" " ")"
        kill -KILL "$victim" ;;
    esac
    wait "$session"
    echo "check: make test status $?"
    # What ends with the run may take a moment. A zombie has ended: only its reaping is left,
    # which the init of a container may put off.
    alive() { awk '\''$1 !~ /^Z/ { print $2 }'\'' | tr "\n" " "; }
    for _ in $(seq 40); do
      running=$(ps -s "$session" -o stat=,comm= | alive)
      orphans=""
      [ -z "${started:-}" ] || orphans=$(ps -o stat=,comm= -p "$started" | alive)
      left=$( (cd /tmp && ls -A | grep -vx .X11-unix; ls -A .X11-unix 2>/dev/null | sed "s|^|.X11-unix/|") | tr "\n" " ")
      [ -n "$running$orphans$left" ] || break
      sleep 0.5
    done
    echo "check: still running: $running"
    echo "check: of what the killed binary started, still running: $orphans"
    echo "check: left in /tmp: $left"
    # What a failed check found is ended here, not left to the machine.
    pkill -KILL -s "$session"
    [ -z "${started:-}" ] || kill -KILL ${started//,/ } 2>/dev/null
    true
  ' inPrivateTmp "$1" "$2" "$3" "$4" "$home"
}

# report LABEL LOG SECONDS EXPECTED-STATUS: one line from the checks at the end of the log.
report() {
  local label=$1 log=$2 seconds=$3 wanted=$4 status running left tests problems=""
  status=$(sed -n 's/^check: make test status //p' "$log")
  running=$(sed -n 's/^check: still running: *//p; s/^check: of what the killed binary started, still running: *//p' "$log" | tr -d "\n")
  left=$(sed -n 's/^check: left in \/tmp: *//p' "$log")
  tests=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1) || true
  case $wanted in
    0) [ "$status" = 0 ] || problems="make test status $status; " ;;
    *) [ "$status" != 0 ] || problems="make test was not stopped (it had ended); " ;;
  esac
  [ -z "$running" ] || problems="${problems}still running: $running; "
  [ -z "$left" ] || problems="${problems}left in /tmp: $left; "
  if grep -q '^check: no test binary' "$log"; then problems="${problems}nothing to kill; "; fi
  if [ -z "$problems" ]; then
    passed=$((passed + 1))
    echo "$label: pass in $seconds s (${tests:-stopped during the tests}; make test status $status); nothing left running or in /tmp"
  else
    failed=$((failed + 1))
    echo "$label: FAIL in $seconds s: ${problems}log: $log"
  fi
}

for who in root "$user"; do
  for mask in 077 027; do
    base=$work
    [ "$who" = root ] || base=$userWork
    dir=$base/cubes-$mask
    log=$logs/$who-$mask.log
    clone "$who" "$mask" "$dir"
    start=$SECONDS
    inPrivateTmp "$who" "$mask" "$dir" test >"$log" 2>&1 || true
    report "$who, umask $mask: make test" "$log" $((SECONDS - start)) 0
  done
done

# The interruptions run in the first clone, built already, with four jobs, so that the tests
# are still running 20 s in on any machine.
export JOBS=4
for action in interrupt kill-one; do
  log=$logs/$action.log
  start=$SECONDS
  inPrivateTmp root 077 "$work/cubes-077" "$action" >"$log" 2>&1 || true
  case $action in
    interrupt) label="root, umask 077: Ctrl-C 20 s into make test" ;;
    kill-one) label="root, umask 077: kill -9 of one test binary during make test" ;;
  esac
  report "$label" "$log" $((SECONDS - start)) stopped
done
echo "umask-and-interrupt-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
