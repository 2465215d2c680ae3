#!/usr/bin/env bash
# One run of umask-and-interrupt-check.sh, started by it in a mount and network namespace of
# its own (unshare -m -n), as root: a private /tmp (Xvfb also listens on an abstract socket
# named after its display, which only the network namespace keeps apart from the servers of
# other test runs on the machine), a login-like environment for WHO, make test under umask
# MASK in the clone DIR in a session of its own (so that all it starts can be found), then the
# checks. Each line of its own starts with "check:"; umask-and-interrupt-verdict.sh reads them.
#   bash scripts/umask-and-interrupt-run.sh WHO MASK DIR HOME ACTION
# ACTION: test (make test to its end), interrupt (Ctrl-C once a test binary runs) or kill-one
# (kill -9 of a test binary whose program under test runs). JOBS, if set, is make test's.
set -u
who=$1 mask=$2 dir=$3 home=$4 action=$5
mount -t tmpfs -o mode=1777 tmpfs /tmp || { echo "check: no private /tmp could be mounted"; exit 1; }

# A job started with & would ignore SIGINT; a terminal starts its foreground job with the
# default action, which env restores. A job of a shell without job control is no process
# group leader, so setsid makes this very process the session's leader.
setsid env --default-signal=INT,QUIT runuser -u "$who" -- \
  env -i HOME="$home" PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  bash -c "umask $mask && cd \"$dir\" && exec make test ${JOBS:+JOBS=$JOBS}" </dev/null &
session=$!
echo "check: make test started"
trap 'kill -TERM -- "-$session" 2>/dev/null; exit 130' INT TERM

# Whether make test's session leader has not ended (a zombie has, and waits to be reaped).
running() {
  local state
  state=$(ps -o stat= -p "$session" | tr -d ' ')
  [ -n "$state" ] && [[ $state != Z* ]]
}
# The session's test binaries that ctest runs, each "PID PATH" (the build runs them too, to
# list their tests).
testBinaries() {
  ps -s "$session" -o pid=,ppid=,args= | while read -r pid parent binary _; do
    [[ $binary == *_test ]] && [ "$(ps -o comm= -p "$parent")" = ctest ] && echo "$pid $binary"
  done
}

started=""
case $action in
  interrupt)
    first=""
    while [ -z "$first" ] && running; do
      first=$(testBinaries | head -n 1)
      [ -n "$first" ] || sleep 0.1
    done
    if [ -n "$first" ]; then
      echo "check: Ctrl-C once a test had started: ${first#* }"
      kill -INT -- "-$session"
    else
      echo "check: make test ended before its first test started"
    fi ;;
  kill-one)
    # A test binary whose program under test runs: killed, and what it started noted.
    victim=""
    while [ -z "$victim" ] && running; do
      victim=$(testBinaries | while read -r pid _; do
        pgrep -P "$pid" -x "cube_scene|cube_field" >/dev/null && { echo "$pid"; break; }; done)
      [ -n "$victim" ] || sleep 0.1
    done
    if [ -n "$victim" ]; then
      started=$(pgrep -d, -P "$victim")
      echo "check: killing $(ps -o comm= -p "$victim") ($victim) with kill -9; it had started: $(ps -o comm= -p "$started" | tr "\n" " ")"
      kill -KILL "$victim"
    else
      echo "check: no test binary with a program under test seen before make test ended"
    fi ;;
esac
wait "$session"
echo "check: make test status $?"

# What ends with the run may take a moment. A zombie has ended: only its reaping is left,
# which the init of a container may put off.
alive() { awk '$1 !~ /^Z/ { print $2 }' | tr "\n" " "; }
for _ in $(seq 40); do
  stillRunning=$(ps -s "$session" -o stat=,comm= | alive)
  orphans=""
  [ -z "$started" ] || orphans=$(ps -o stat=,comm= -p "$started" | alive)
  left=$( (cd /tmp && ls -A | grep -vx .X11-unix; ls -A .X11-unix 2>/dev/null | sed "s|^|.X11-unix/|") | tr "\n" " ")
  [ -n "$stillRunning$orphans$left" ] || break
  sleep 0.5
done
echo "check: still running: $stillRunning"
echo "check: of what the killed binary started, still running: $orphans"
echo "check: left in /tmp: $left"
# What a failed check found is ended here, not left to the machine.
pkill -KILL -s "$session"
[ -z "$started" ] || kill -KILL ${started//,/ } 2>/dev/null
true
