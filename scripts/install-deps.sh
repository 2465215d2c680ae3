#!/usr/bin/env bash
# Installs the system packages that one command needs: `run` (building and running the
# programs), `test` (that and the suite), `bench` (run and the benchmarks), `format`
# (clang-format) or `check` (test, the benchmarks' build for the analysis, valgrind, the static
# analysers, the fuzz build and clang-format).
# Idempotent: when everything is present it changes nothing and needs no rights, so any user
# can run it (on Debian 12 it first replaces a Debian 13 pin of its own written before this
# one). To install it needs root or sudo; without either it names what is missing and the
# command that installs it.
#   bash scripts/install-deps.sh run|test|bench|format|check
# INSTALL_DEPS_ROOT (by default /) holds the etc/os-release (or usr/lib/os-release) it reads
# and the etc/apt it reads and writes: its tests give it a folder of their own.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/debian-archive.sh"
root=${INSTALL_DEPS_ROOT:-}
apt=$root/etc/apt

run=(
  g++ cmake make ninja-build pkg-config python3-glad
  libglfw3-dev libglm-dev libstb-dev libgl-dev libx11-dev libxtst-dev libxdamage-dev
  libxinerama-dev libxrandr-dev xvfb mesa-vulkan-drivers libgl1-mesa-dri
)
# blackbox: a real window manager that draws frames with title bars, close and maximise
# buttons and resize grips, for the tests of the window as it shows one, in a few packages
# (docs/measurements.md counts them).
# Google Benchmark, since the tests build the benchmarks' configuration too, in a copy.
test=(libgtest-dev zlib1g-dev faketime blackbox libbenchmark-dev)
bench=(libbenchmark-dev)
# clang and its sanitizer runtimes with libFuzzer, for the fuzz target: the release's own
# version of each (14 on Debian 12, 19 on Debian 13).
analysis=(valgrind clang-tidy cppcheck clang libclang-rt-dev)
# 14 on Debian 12, 19 on Debian 13: both lay the tree out alike by .clang-format.
format=(clang-format)
case ${1:-} in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  bench) packages=("${run[@]}" "${bench[@]}") ;;
  format) packages=("${format[@]}") ;;
  check) packages=("${run[@]}" "${test[@]}" "${analysis[@]}" "${format[@]}") ;;
  *) echo "usage: install-deps.sh run|test|bench|format|check"; exit 2 ;;
esac

# Prints the packages not installed, in one dpkg-query for all of them. GLFW must be 3.4 or
# later: older releases cannot force the X11 platform (libglfw3-dev depends on the libglfw3
# of its own version).
missing() {
  { dpkg-query -W -f='${Package} ${db:Status-Abbrev} ${Version}\n' "${packages[@]}" 2>/dev/null || true; } |
    while read -r name status version; do
      [ "$status" = ii ] || continue
      [ "$name" != libglfw3-dev ] || dpkg --compare-versions "$version" ge 3.4 || continue
      echo "$name"
    done | awk -v wanted="${packages[*]}" '
      { ok[$1] = 1 }
      END { n = split(wanted, w, " "); for (i = 1; i <= n; i++) if (!ok[w[i]]) out = out (out == "" ? "" : " ") w[i]; print out }'
}

todo=$(missing)
family=$(debianFamily "$root")

# Debian 12 ships GLFW 3.3: libglfw3 and libglfw3-dev come from Debian 13, pinned so that
# nothing else does: every other package of it below 0, so that apt never takes one from
# there and GLFW's own dependencies come from Debian 12. Other releases, and derivatives,
# have their own apt sources alone. Where the source is there already, so must this pin be:
# one written before (which let every package of Debian 13 in at 100) is replaced even when
# nothing is missing.
src=$apt/sources.list.d/glfw-trixie.sources
pin=$apt/preferences.d/glfw-trixie
pinning=$(printf '%s\n' 'Package: *' 'Pin: release n=trixie' 'Pin-Priority: -1' '' \
  'Package: libglfw3 libglfw3-dev' 'Pin: release n=trixie' 'Pin-Priority: 990')
trixieForGlfw=false
stalePin=false
if [ "$family" = debian12 ]; then
  case " $todo " in *" libglfw3-dev "*) trixieForGlfw=true ;; esac
  [ ! -e "$src" ] || [ "$(cat "$pin" 2>/dev/null)" = "$pinning" ] || stalePin=true
fi
[ -n "$todo" ] || $stalePin || exit 0
named=${todo/libglfw3-dev/libglfw3-dev (GLFW >= 3.4)}

if [ "$family" = other ]; then
  echo "install-deps: not a Debian system; missing: $named"
  exit 1
fi

# When GLFW is missing and does not come from Debian 13, says where it must come from if
# apt has no libglfw3-dev of 3.4 or later.
glfwElsewhere() {
  local candidate
  case " $todo " in *" libglfw3-dev "*) ;; *) return 0 ;; esac
  ! $trixieForGlfw || return 0
  candidate=$({ apt-cache show --no-all-versions libglfw3-dev 2>/dev/null || true; } | awk '$1 == "Version:" { print $2 }')
  [ -z "$candidate" ] || dpkg --compare-versions "$candidate" lt 3.4 || return 0
  echo "install-deps: GLFW 3.4 must come from elsewhere (a libglfw3-dev of 3.4 or later): apt here offers" \
    "${candidate:+libglfw3-dev }${candidate:-no libglfw3-dev}, and install-deps.sh adds Debian 13's GLFW on Debian 12 only"
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo -v may ask for a password, so only where someone can type it.
  if command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || { [ -t 0 ] && sudo -v; }; }; then
    sudo=(sudo)
  elif [ -z "$todo" ]; then
    # The stale pin is the machine's, not this command's need: the command goes on.
    echo "install-deps: $pin lets every package of Debian 13 in, not GLFW alone; as root run: bash $here/install-deps.sh $1"
    exit 0
  elif $trixieForGlfw; then
    echo "install-deps: missing: $named; as root run: bash $here/install-deps.sh $1"
    exit 1
  else
    echo "install-deps: missing: $named; as root run: apt-get install --no-install-recommends $todo"
    glfwElsewhere
    exit 1
  fi
fi

aptGet() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -y -q -o Dpkg::Use-Pty=0 "$@"; }

if $trixieForGlfw || $stalePin; then
  if ! archive=$(debianArchive bookworm "$apt"); then
    echo "install-deps: GLFW 3.4 comes from Debian 13 (trixie), but no Debian archive serving bookworm was found in $apt/sources.list or $apt/sources.list.d/ to take it from"
    exit 1
  fi
  source=$(printf '%s\n' 'Types: deb' "URIs: $archive" 'Suites: trixie' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg')
  if [ "$(cat "$src" 2>/dev/null)" != "$source" ] || [ "$(cat "$pin" 2>/dev/null)" != "$pinning" ]; then
    echo "install-deps: adding $src (trixie from $archive) and $pin (only libglfw3 and libglfw3-dev from it), since Debian 12 has only GLFW 3.3"
    echo "$source" | "${sudo[@]}" tee "$src" >/dev/null
    echo "$pinning" | "${sudo[@]}" tee "$pin" >/dev/null
  fi
fi
[ -n "$todo" ] || exit 0

aptGet update
# shellcheck disable=SC2086 # one word per package
aptGet install --no-install-recommends $todo

todo=$(missing)
[ -n "$todo" ] || exit 0
echo "install-deps: still missing: ${todo/libglfw3-dev/libglfw3-dev (GLFW >= 3.4)}"
glfwElsewhere
exit 1
