#!/usr/bin/env bash
# Installs every system package that building, testing and benchmarking need.
# Idempotent: when everything is present it changes nothing. Runs as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3-glad
  libglfw3-dev libglm-dev libstb-dev libgl-dev
  libgtest-dev libbenchmark-dev libx11-dev libxtst-dev libxdamage-dev zlib1g-dev
  xvfb mesa-vulkan-drivers libgl1-mesa-dri faketime
  valgrind clang-tidy cppcheck
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
    echo "install-deps: not root and no sudo; install these packages yourself: ${packages[*]}"; exit 1
  fi
fi

# GLFW must be 3.4 or later: older releases cannot force the X11 platform.
glfwOk() { pkg-config --atleast-version=3.4 glfw3 2>/dev/null; }

missing() {
  local p out=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[*]}"
}

todo=$(missing)
if [ -z "$todo" ] && glfwOk; then exit 0; fi

. /etc/os-release 2>/dev/null || true
if [ "${ID:-}" != debian ] && [ "${ID_LIKE:-}" != debian ]; then
  echo "install-deps: not a Debian system; missing: ${todo:-none} $(glfwOk || echo 'GLFW >= 3.4')"
  exit 1
fi

aptGet() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -y -q -o Dpkg::Use-Pty=0 "$@"; }

if [ "${VERSION_CODENAME:-}" = bookworm ]; then
  # Debian 12 ships GLFW 3.3. Take only libglfw3 and libglfw3-dev from Debian 13;
  # everything else keeps coming from Debian 12.
  src=/etc/apt/sources.list.d/glfw-trixie.sources
  pin=/etc/apt/preferences.d/glfw-trixie
  if [ ! -f "$src" ] || [ ! -f "$pin" ]; then
    printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' 'Suites: trixie' \
      'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
      "${sudo[@]}" tee "$src" >/dev/null
    printf '%s\n' 'Package: *' 'Pin: release n=trixie' 'Pin-Priority: 100' '' \
      'Package: libglfw3 libglfw3-dev' 'Pin: release n=trixie' 'Pin-Priority: 990' |
      "${sudo[@]}" tee "$pin" >/dev/null
  fi
fi

aptGet update
aptGet install --no-install-recommends ${todo} libglfw3 libglfw3-dev

if ! glfwOk; then
  echo "install-deps: GLFW >= 3.4 is not available from this system's archive (found $(pkg-config --modversion glfw3 2>/dev/null || echo none))"
  exit 1
fi
todo=$(missing)
if [ -n "$todo" ]; then echo "install-deps: still missing: $todo"; exit 1; fi
