#!/usr/bin/env bash
# Tries the README's commands as a newcomer would: in a minimal Debian root (debootstrap
# minbase plus g++, cmake, make, git) per release, on a clone of this checkout's HEAD in root's
# home there, as root with a clean environment: `make run`, a bare `make`, `make run` with a
# display that is gone, `make run PROGRAM=cube_field`, `make test`, `make bench`,
# `make bench-instructions`, `make check`, `make clean`, and then CMake by hand into the emptied build/ (configure, build, the program
# started where there is no display, the headless runner, ctest). The releases run side by
# side. Prints one line per release, with each step's status, seconds and the packages it
# installed. Needs root; downloads several hundred packages, so CI does not run it.
#   bash scripts/fresh-check.sh [RELEASE...]      (default: bookworm trixie)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/debian-archive.sh"
. "$here/fresh-check-verdict.sh"
top=$(git -C "$here" rev-parse --show-toplevel)
[ $# -gt 0 ] || set -- bookworm trixie
releases=("$@")
logs=$top/build-fresh-check

[ "$(id -u)" -eq 0 ] || { echo "fresh-check: needs root (debootstrap, mount, chroot)"; exit 1; }
. /etc/os-release
if ! mirror=$(debianArchive "${VERSION_CODENAME:-}"); then
  echo "fresh-check: no Debian archive serving '${VERSION_CODENAME:-}' in this machine's apt sources"
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null
fi

# Job control gives each release its own process group, so clean-up can stop all of one.
set -m
work=$(mktemp -d /var/tmp/fresh-check.XXXXXX)
pids=()

# Processes whose root directory is $1.
rootPids() {
  local p
  for p in /proc/[0-9]*; do [ "$(readlink "$p/root" 2>/dev/null)" != "$1" ] || echo "${p#/proc/}"; done
}

# Ends what still runs in the roots (Xvfb, a test), unmounts, removes the roots; the logs stay.
cleanUp() {
  set +e
  local pid release root left="" running m
  for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  wait 2>/dev/null
  for release in "${releases[@]}"; do
    root=$work/$release
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      running=$(rootPids "$root")
      [ -n "$running" ] || break
      # shellcheck disable=SC2086 # one word per pid
      kill -KILL $running 2>/dev/null
      sleep 0.5
    done
    for m in $(awk -v under="$root/" 'index($5, under) == 1 { print $5 }' /proc/self/mountinfo | sort -r); do
      umount "$m" 2>/dev/null || umount -l "$m" || left="$left $m"
    done
  done
  if [ -z "$left" ]; then rm -rf --one-file-system "$work"; else echo "fresh-check: left $work, still mounted:$left"; fi
}
trap cleanUp EXIT
trap 'exit 130' INT TERM

mkdir -p "$logs"
head=$(git -C "$top" rev-parse --short HEAD)
branch=$(git -C "$top" symbolic-ref -q HEAD || true)
git -C "$top" bundle create -q "$work/repo.bundle" HEAD ${branch:+"$branch"}
if [ -n "$(git -C "$top" status --porcelain)" ]; then
  echo "fresh-check: the working tree has uncommitted changes; checking the committed HEAD $head only"
fi
echo "fresh-check: $head on ${releases[*]} from $mirror; logs in $logs/"

inRoot() {
  env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    chroot "$1" /bin/bash -c "$2"
}

# Writes RELEASE's line to its .result file; everything else goes to its log.
checkRelease() {
  local release=$1 root=$work/$1 log=$logs/$1.log start=$SECONDS t m before after
  local times="" failed="" output=$work/$1.output
  installedCount() { inRoot "$root" "dpkg-query -W -f='\${db:Status-Abbrev}\n' | grep -c '^ii'"; }
  # NAME COMMAND...: runs it, its output into the log as it comes, judges it by its status and
  # output (fresh-check-verdict.sh), notes its seconds and the packages it installed.
  step() {
    t=$SECONDS
    before=$(installedCount 2>/dev/null || echo 0)
    echo "=== fresh-check: $1"
    judgedStep "$1" "$output" "${@:2}" || failed="$failed, $1"
    times="$times; $1: $(<"$output.verdict"), $((SECONDS - t)) s"
    after=$(installedCount 2>/dev/null || echo 0)
    [ "$before" -eq 0 ] || [ "$after" -eq "$before" ] || times="$times, $((after - before)) packages"
  }
  {
    mkdir -m 755 "$root"
    step debootstrap debootstrap --variant=minbase --include=g++,cmake,make,git "$release" "$root" "$mirror"
    if [ -z "$failed" ]; then
      for m in proc sys dev dev/pts dev/shm; do mount --bind "/$m" "$root/$m"; done
      [ -s "$root/etc/resolv.conf" ] || cp /etc/resolv.conf "$root/etc/resolv.conf"
      cp "$work/repo.bundle" "$root/tmp/repo.bundle"
      step clone inRoot "$root" 'ls -ld /root && git clone -q /tmp/repo.bundle /root/cubes'
    fi
    if [ -z "$failed" ]; then
      step 'make run' inRoot "$root" 'cd /root/cubes && make run'
      # A bare make builds (nothing left to do here) and names the other targets.
      step make inRoot "$root" 'cd /root/cubes && make && test -x build/cube_scene -a -x build/cube_field'
      # A display that is gone: make run says so on standard error, the one stream kept, and
      # that the headless run is a way out.
      step 'make run, display gone' inRoot "$root" 'cd /root/cubes && DISPLAY=:77 make run 2>&1 >/dev/null'
      step 'make run PROGRAM=cube_field' inRoot "$root" 'cd /root/cubes && make run PROGRAM=cube_field &&
        test -s build/cube_field.png'
      step 'make test' inRoot "$root" 'cd /root/cubes && make test'
      step 'make bench' inRoot "$root" 'cd /root/cubes && make bench'
      step 'make bench-instructions' inRoot "$root" 'cd /root/cubes && make bench-instructions'
      step 'make check' inRoot "$root" 'cd /root/cubes && make check'
      # Every build folder those made goes, and nothing else of the clone: what is left is said.
      step 'make clean' inRoot "$root" 'cd /root/cubes && ls -d build build-sanitize build-analysis build-bench build-fuzz &&
        make clean && echo "left after make clean:$({ ls -d build* 2>/dev/null; git status --porcelain --ignored; } |
        sed "s/^/ /" | tr -d "\n")"'
      # The README's CMake commands, with make as the generator; without a display the program
      # says so, between two marks, and the headless runner of that build shows it.
      step 'cmake' inRoot "$root" 'cd /root/cubes && cmake -S . -B build && cmake --build build -j "$(nproc)" && cd build &&
        echo "=== cube_scene without a display:" && { ./cube_scene; echo "=== status $?"; } && ./headless_run cube_scene'
      step ctest inRoot "$root" 'cd /root/cubes/build && ctest -j "$(nproc)" --output-on-failure'
    fi
  } >"$log" 2>&1 </dev/null
  echo "$release: $(releaseVerdict "${failed#, }") in $((SECONDS - start)) s (${times#; }); log: $log" >"$logs/$release.result"
}

rm -f "$logs"/*.result
for release in "${releases[@]}"; do
  checkRelease "$release" &
  pids+=("$!")
done
wait || true

status=0
for release in "${releases[@]}"; do
  if [ -s "$logs/$release.result" ]; then cat "$logs/$release.result"; else echo "$release: FAIL (stopped early); log: $logs/$release.log"; fi
  grep -q "^$release: pass" "$logs/$release.result" 2>/dev/null || status=1
done
exit "$status"
