#!/usr/bin/env bash
# The package check that configuring starts with, every look-up made to fail (all searches
# rooted in a folder that holds only the CMake package of GLFW 3.3, Debian 12's) and apt-cache
# a stand-in: the message names exactly the packages that install-deps.sh installs for the
# configuration (but the compiler, CMake and Ninja, and without the tests what only they run),
# and the commands that install them, apt-get's line only where apt offers GLFW 3.4.
#   package_check_test.sh CMAKE GENERATOR MAKE_PROGRAM CXX_COMPILER
set -euo pipefail
cmake=$1 generator=$2 makeProgram=$3 cxx=$4
src=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/support/shell_cases.sh"

# install-deps.sh's packages for SET, as it names them all where there is no os-release and no
# package tool of Debian's.
mkdir -p "$dir/tools" "$dir/no-system"
for tool in bash awk cat dirname; do ln -s "$(command -v "$tool")" "$dir/tools/$tool"; done
listed() {
  local said
  said=$(env -i PATH="$dir/tools" INSTALL_DEPS_ROOT="$dir/no-system" bash "$src/scripts/install-deps.sh" "$1") || true
  said=${said#install-deps: not a Debian system; missing: }
  echo "${said/ (GLFW >= 3.4)/}"
}
words() { tr ' ' '\n' | sed '/^$/d' | sort; }

# expect NAME SET CANDIDATE UNNAMED CMAKE-OPTION...: configures with the options, apt-cache
# offering libglfw3-dev CANDIDATE (none if empty); the message must name install-deps.sh's SET
# but UNNAMED.
mkdir "$dir/apt"
cat >"$dir/apt/apt-cache" <<'EOF'
#!/bin/sh
[ -n "$CANDIDATE" ] || { echo "E: No packages found" >&2; exit 100; }
printf 'Package: libglfw3-dev\nVersion: %s\n\n' "$CANDIDATE"
EOF
chmod +x "$dir/apt/apt-cache"
# GLFW 3.3 as Debian 12 installs it: too old, so libglfw3-dev is named.
mkdir -p "$dir/glfw-3.3/usr/lib/cmake/glfw3"
: >"$dir/glfw-3.3/usr/lib/cmake/glfw3/glfw3Config.cmake"
cat >"$dir/glfw-3.3/usr/lib/cmake/glfw3/glfw3ConfigVersion.cmake" <<'EOF'
set(PACKAGE_VERSION 3.3.8)
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
EOF
expect() {
  local name=$1 set=$2 candidate=$3 unnamed=$4 status=0 said text named missing wanted wrong=()
  shift 4
  rm -rf "$dir/build"
  said=$(CANDIDATE=$candidate PATH="$dir/apt:$PATH" "$cmake" -S "$src" -B "$dir/build" -G "$generator" \
    -DCMAKE_MAKE_PROGRAM="$makeProgram" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_FIND_ROOT_PATH="$dir/glfw-3.3" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY "$@" 2>&1) || status=$?
  said=$(sed -n '/^CMake Error at CMakeLists.txt:[0-9]* (message):$/,/^-- Configuring incomplete/p' <<<"$said" | sed '1d;$d')
  # CMake lays the message out in lines of its own; the words are what it says.
  text=$(tr -s ' \n' '  ' <<<"$said" | sed 's/^ //; s/ $//')
  named=$(sed -n 's/^Packages not found: \(.*\)\. On Debian 12 or 13.*/\1/p' <<<"$text")
  missing=${named/ (GLFW >= 3.4)/}
  wanted="Packages not found: $named. On Debian 12 or 13, install them (as root or with sudo) with bash $src/scripts/install-deps.sh $set"
  if [ -z "$candidate" ]; then
    wanted+=" apt here offers no libglfw3-dev: install-deps.sh takes GLFW 3.4 from Debian 13 on Debian 12; elsewhere it must come by other means."
  elif dpkg --compare-versions "$candidate" lt 3.4; then
    wanted+=" apt here offers libglfw3-dev $candidate, not 3.4: install-deps.sh takes GLFW 3.4 from Debian 13 on Debian 12; elsewhere it must come by other means."
  else
    wanted+=" or apt-get install --no-install-recommends $missing"
    grep -qxF "    apt-get install --no-install-recommends $missing" <<<"$said" || wrong+=("apt-get's line not on a line of its own")
  fi
  grep -qxF "    bash $src/scripts/install-deps.sh $set" <<<"$said" || wrong+=("install-deps.sh's line not on a line of its own")
  [ "$status" -ne 0 ] || wrong+=("configuring succeeded")
  [ "$text" = "$wanted" ] || wrong+=("said: $text" "not:  $wanted")
  [ "$(words <<<"$missing")" = "$(listed "$set" | words | grep -vxF -f <(words <<<"$unnamed"))" ] ||
    wrong+=("named: $(words <<<"$missing" | tr '\n' ' ')" "install-deps.sh $set but $unnamed: $(listed "$set" | words | grep -vxF -f <(words <<<"$unnamed") | tr '\n' ' ')")
  judged "$name" "${wrong[@]}"
}

tools="g++ cmake ninja-build"
expect "the tests built, apt offering GLFW 3.3" test 3.3.8-1 "$tools" -DBUILD_TESTS=ON
# As the static checks configure: the tests' set covers the benchmarks' too.
expect "the tests and the benchmarks built" test 3.4-3 "$tools" -DBUILD_TESTS=ON -DBUILD_BENCHMARKS=ON
# Without the tests nothing runs the X server, the software driver or make.
forTests="make xvfb mesa-vulkan-drivers libgl1-mesa-dri"
expect "the benchmarks without the tests, apt offering GLFW 3.4" bench 3.4-3 "$tools $forTests" \
  -DBUILD_TESTS=OFF -DBUILD_BENCHMARKS=ON
expect "the programs alone, apt offering no GLFW" run "" "$tools $forTests" -DBUILD_TESTS=OFF

tally "package check"
