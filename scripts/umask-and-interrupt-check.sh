#!/usr/bin/env bash
# make test as hardened and interrupted set-ups meet it, each in a fresh clone of this
# checkout's HEAD with a /tmp of its own: under umask 077 and 027, as root and as another user;
# then make test interrupted with Ctrl-C once its first test binary runs, and make test with
# one test binary killed (kill -9) while its program under test runs. After each, nothing it
# started may still run and nothing may be left in /tmp. Prints one line per run and a count;
# a run that did not happen, or did not reach the moment it needs, fails. Needs root (it
# switches users and gives each run a private /tmp); the other user is created if missing, and
# the test packages are installed first, since the runs have no network.
#   bash scripts/umask-and-interrupt-check.sh [USER]      (default: tester)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/umask-and-interrupt-verdict.sh"
top=$(git -C "$here" rev-parse --show-toplevel)
user=${1:-tester}
logs=$top/build-umask-check
name=umask-and-interrupt-check

[ "$(id -u)" -eq 0 ] || { echo "$name: needs root (other users, a private /tmp per run)"; exit 1; }
if ! said=$(unshare -m -n true 2>&1); then
  echo "$name: cannot run here: no mount and network namespace of its own for a run (unshare -m -n: $said)"
  exit 1
fi
if ! bash "$here/install-deps.sh" test; then
  echo "$name: cannot run here: the test packages are missing, and the runs have no network to install them"
  exit 1
fi
if ! id "$user" >/dev/null 2>&1; then
  echo "$name: adding user $user (useradd --create-home)"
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

# run LABEL WHO MASK DIR ACTION: one run in a namespace of its own, its log in $logs, and its
# line.
run() {
  local label=$1 who=$2 mask=$3 dir=$4 action=$5 home=/root log=$logs/$2-$3-$5.log start=$SECONDS
  [ "$who" = root ] || home=$userHome
  unshare -m -n bash "$here/umask-and-interrupt-run.sh" "$who" "$mask" "$dir" "$home" "$action" >"$log" 2>&1 || true
  if runVerdict "$label" "$log" $((SECONDS - start)) "$action"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

for who in root "$user"; do
  for mask in 077 027; do
    base=$work
    [ "$who" = root ] || base=$userWork
    clone "$who" "$mask" "$base/cubes-$mask"
    run "$who, umask $mask: make test" "$who" "$mask" "$base/cubes-$mask" test
  done
done

# The interruptions run in the first clone, built already.
run "root, umask 077: Ctrl-C once make test's first test runs" root 077 "$work/cubes-077" interrupt
run "root, umask 077: kill -9 of one test binary during make test" root 077 "$work/cubes-077" kill-one
echo "$name: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
