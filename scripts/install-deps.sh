#!/usr/bin/env bash
# Installs the system packages that one command needs: `run` (building and running the
# programs), `test` (that and the suite), `bench` (run and the benchmarks), `format`
# (clang-format) or `check` (test, the benchmarks' build for the analysis, valgrind, the static
# analysers, the fuzz build and clang-format).
# Idempotent: when everything is present it changes nothing and needs no rights, so any user
# can run it. To install it needs root or sudo; without either it names what is missing and
# the command that installs it.
#   bash scripts/install-deps.sh run|test|bench|format|check
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/debian-archive.sh"

run=(
  g++ cmake ninja-build pkg-config python3-glad
  libglfw3-dev libglm-dev libstb-dev libgl-dev libx11-dev libxtst-dev libxdamage-dev
  libxinerama-dev libxrandr-dev xvfb mesa-vulkan-drivers libgl1-mesa-dri
)
# openbox: a real window manager that draws frames with title bars, for the tests of the
# window as it shows one.
test=(libgtest-dev zlib1g-dev faketime openbox)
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
  check) packages=("${run[@]}" "${test[@]}" "${bench[@]}" "${analysis[@]}" "${format[@]}") ;;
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
[ -n "$todo" ] || exit 0
named=${todo/libglfw3-dev/libglfw3-dev (GLFW >= 3.4)}

family=$(debianFamily)
if [ "$family" = other ]; then
  echo "install-deps: not a Debian system; missing: $named"
  exit 1
fi

# Debian 12 ships GLFW 3.3: libglfw3 and libglfw3-dev come from Debian 13, pinned so that
# nothing else does. Other releases, and derivatives, have their own apt sources alone.
trixieForGlfw=false
case " $todo " in
  *" libglfw3-dev "*) [ "$family" != debian12 ] || trixieForGlfw=true ;;
esac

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

if $trixieForGlfw; then
  if ! archive=$(debianArchive bookworm); then
    echo "install-deps: GLFW 3.4 comes from Debian 13 (trixie), but no Debian archive serving bookworm was found in /etc/apt/sources.list or /etc/apt/sources.list.d/ to take it from"
    exit 1
  fi
  src=/etc/apt/sources.list.d/glfw-trixie.sources
  pin=/etc/apt/preferences.d/glfw-trixie
  source=$(printf '%s\n' 'Types: deb' "URIs: $archive" 'Suites: trixie' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg')
  pinning=$(printf '%s\n' 'Package: *' 'Pin: release n=trixie' 'Pin-Priority: 100' '' \
    'Package: libglfw3 libglfw3-dev' 'Pin: release n=trixie' 'Pin-Priority: 990')
  if [ "$(cat "$src" 2>/dev/null)" != "$source" ] || [ "$(cat "$pin" 2>/dev/null)" != "$pinning" ]; then
    echo "install-deps: adding $src (trixie from $archive) and $pin (only libglfw3 and libglfw3-dev from it), since Debian 12 has only GLFW 3.3"
    echo "$source" | "${sudo[@]}" tee "$src" >/dev/null
    echo "$pinning" | "${sudo[@]}" tee "$pin" >/dev/null
  fi
fi

aptGet update
# shellcheck disable=SC2086 # one word per package
aptGet install --no-install-recommends $todo

todo=$(missing)
[ -n "$todo" ] || exit 0
echo "install-deps: still missing: ${todo/libglfw3-dev/libglfw3-dev (GLFW >= 3.4)}"
glfwElsewhere
exit 1
