#!/usr/bin/env bash
# scripts/install-deps.sh on each system and for each user it meets, installing nothing: each
# case has a root folder of its own (INSTALL_DEPS_ROOT: its os-release and etc/apt) and a PATH
# of a few real tools and the stand-ins it needs for dpkg-query, dpkg, apt-cache, apt-get, sudo
# and id, which log how they were called and keep the case's package state. Each case is
# judged by the lines printed, the status, the calls logged and the apt files written.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
. "$(dirname "$0")/support/shell_cases.sh"
bash=$(command -v bash)

# What the script runs besides the stand-ins; nothing else of this machine is on its PATH.
mkdir "$dir/tools" "$dir/standins"
for tool in bash awk cat tee dirname; do ln -s "$(command -v "$tool")" "$dir/tools/$tool"; done

# The stand-ins read and keep the case's state in $STATE: absent (the packages not installed),
# removed (those removed with their configuration files kept, which dpkg still lists), glfw (the
# installed libglfw3-dev's version), candidate (the one apt offers, if any), uid, and sudo (0
# when sudo -n lets the user in); each appends its call to $STATE/calls.
standIn() { { echo "#!$bash"; cat; } >"$dir/standins/$1" && chmod +x "$dir/standins/$1"; }
standIn dpkg-query <<'EOF'
echo dpkg-query >>"$STATE/calls"
shift 2 # -W -f=FORMAT
absent=" $(<"$STATE/absent") " removed=" $(<"$STATE/removed") " status=0
for package; do
  if [[ $absent == *" $package "* ]]; then
    echo "dpkg-query: no packages found matching $package" >&2
    status=1
  elif [[ $removed == *" $package "* ]]; then echo "$package rc  1.0"
  elif [ "$package" = libglfw3-dev ]; then echo "$package ii  $(<"$STATE/glfw")"
  else echo "$package ii  1.0"; fi
done
exit "$status"
EOF
# Only the comparison of two versions, which touches nothing, goes to the real dpkg.
standIn dpkg <<EOF
[ "\$1" = --compare-versions ] && exec '$(command -v dpkg)' "\$@"
echo "dpkg \$*" >>"\$STATE/calls"
exit 2
EOF
standIn apt-cache <<'EOF'
echo "apt-cache $*" >>"$STATE/calls"
candidate=$(<"$STATE/candidate")
[ -n "$candidate" ] || { echo "E: No packages found" >&2; exit 100; }
printf 'Package: libglfw3-dev\nVersion: %s\n\n' "$candidate"
EOF
# install takes its packages off the absent and removed lists, libglfw3-dev at the candidate's
# version. Without DEBIAN_FRONTEND=noninteractive debconf could stop it with a question.
standIn apt-get <<'EOF'
echo "apt-get $*" >>"$STATE/calls"
[ "${DEBIAN_FRONTEND:-}" = noninteractive ] || { echo "apt-get: debconf may ask here" >&2; exit 1; }
absent=" $(<"$STATE/absent") " removed=" $(<"$STATE/removed") " packages=false
for word; do
  if [ "$word" = install ]; then packages=true
  elif $packages && [ "${word#-}" = "$word" ]; then
    if [ "$word" = libglfw3-dev ]; then
      [ -n "$(<"$STATE/candidate")" ] || { echo "E: Unable to locate package $word" >&2; exit 100; }
      cat "$STATE/candidate" >"$STATE/glfw"
    fi
    absent=${absent/ $word / } removed=${removed/ $word / }
  fi
done
echo "$absent" >"$STATE/absent" && echo "$removed" >"$STATE/removed"
EOF
standIn sudo <<'EOF'
echo "sudo $*" >>"$STATE/calls"
case $1 in
  -n) exit "$(<"$STATE/sudo")" ;;
  -v) exit 1 ;;
esac
exec "$@"
EOF
standIn id <<'EOF'
echo "id $*" >>"$STATE/calls"
cat "$STATE/uid"
EOF

osRelease() {
  case $1 in
    debian12) printf '%s\n' 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"' 'NAME="Debian GNU/Linux"' \
      'VERSION_ID="12"' 'VERSION_CODENAME=bookworm' 'ID=debian' ;;
    debian13) printf '%s\n' 'PRETTY_NAME="Debian GNU/Linux 13 (trixie)"' 'VERSION_ID="13"' \
      'VERSION_CODENAME=trixie' 'ID=debian' ;;
    mint) printf '%s\n' 'NAME="Linux Mint"' 'ID=linuxmint' 'ID_LIKE="ubuntu debian"' 'VERSION_CODENAME=wilma' ;;
    ubuntu) printf '%s\n' 'NAME="Ubuntu"' 'ID=ubuntu' 'ID_LIKE=debian' 'VERSION_CODENAME=jammy' ;;
    raspbian) printf '%s\n' 'ID=raspbian' 'ID_LIKE=debian' 'VERSION_CODENAME=bookworm' ;;
    fedora) printf '%s\n' 'NAME="Fedora Linux"' 'ID=fedora' 'VERSION_ID=41' ;;
  esac
}
# A machine's deb822 source of SUITE.
sources() {
  printf '%s\n' 'Types: deb' 'URIs: http://deb.example/debian' "Suites: $1 $1-updates" 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'
}
trixieSource=$(printf '%s\n' 'Types: deb' 'URIs: http://deb.example/debian' 'Suites: trixie' \
  'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg')
# Debian 13 for GLFW alone, and the pin written before it, which let all of Debian 13 in at 100.
glfwPin=$(printf '%s\n' 'Package: *' 'Pin: release n=trixie' 'Pin-Priority: -1' '' \
  'Package: libglfw3 libglfw3-dev' 'Pin: release n=trixie' 'Pin-Priority: 990')
oldPin=${glfwPin/-1/100}
aptLine='-y -q -o Dpkg::Use-Pty=0'
# The calls of an install as root of PACKAGES that then are all there.
installedAsRoot() {
  printf '%s\n' dpkg-query 'id -u' "apt-get $aptLine update" "apt-get $aptLine install --no-install-recommends $*" dpkg-query
}
src=sources.list.d/glfw-trixie.sources
pin=preferences.d/glfw-trixie

# check NAME KEY=VALUE...: runs install-deps.sh SET on the system and state the keys give,
# then judges it by the keys status, out (its lines; @ROOT and @SCRIPTS stand for the case's
# root folder and the scripts' folder), calls (the stand-ins' log) and wrote (the apt files
# added or changed, each of which must hold the source or pin above).
#   system: os=etc|usr/lib (where os-release is) release=NAME (of osRelease) apt=SUITE (the
#           machine's source) state=set-up|old-pin (the trixie source there, with this pin or
#           the old one) tools=STAND-INS
#   state:  set=run|test|format|"" uid=N sudo=0|1 absent=PACKAGES removed=PACKAGES glfw=VERSION
#           candidate=VERSION
check() {
  local name=$1 kv os=etc release="" apt="" state="" tools="" set=run uid=0 sudo=1 absent="" removed="" glfw=3.4-3
  local candidate="" status=0 out="" calls="" wrote="" case=$dir/case got gotStatus gotErr changed f tool
  shift
  for kv; do
    case ${kv%%=*} in
      os | release | apt | state | tools | set | uid | sudo | absent | removed | glfw | candidate | status | out | calls | wrote) ;;
      *) echo "install_deps_test: $name: unknown key ${kv%%=*}"; exit 2 ;;
    esac
  done
  local "$@"
  rm -rf "$case" && mkdir -p "$case/bin" "$case/root/$os" "$case/root/etc/apt/sources.list.d" \
    "$case/root/etc/apt/preferences.d"
  [ -z "$release" ] || osRelease "$release" >"$case/root/$os/os-release"
  [ -z "$apt" ] || sources "$apt" >"$case/root/etc/apt/sources.list.d/debian.sources"
  case $state in
    set-up) echo "$trixieSource" >"$case/root/etc/apt/$src" && echo "$glfwPin" >"$case/root/etc/apt/$pin" ;;
    old-pin) echo "$trixieSource" >"$case/root/etc/apt/$src" && echo "$oldPin" >"$case/root/etc/apt/$pin" ;;
  esac
  for tool in $tools; do ln -s "$dir/standins/$tool" "$case/bin/$tool"; done
  echo "$absent" >"$case/absent" && echo "$removed" >"$case/removed" && echo "$glfw" >"$case/glfw" && echo "$candidate" >"$case/candidate"
  echo "$uid" >"$case/uid" && echo "$sudo" >"$case/sudo" && : >"$case/calls"
  cp -a "$case/root/etc/apt" "$case/apt-before"

  gotStatus=0
  got=$(cd "$case" && env -i PATH="$case/bin:$dir/tools" STATE="$case" INSTALL_DEPS_ROOT="$case/root" \
    bash "$scripts/install-deps.sh" ${set:+"$set"} </dev/null 2>"$case/err") || gotStatus=$?
  gotErr=$(<"$case/err")
  changed=$({
    cd "$case/root/etc/apt" && find . -type f | sort | while read -r f; do
      cmp -s "$f" "$case/apt-before/$f" || echo "${f#./}"
    done
    cd "$case/apt-before" && find . -type f | sort | while read -r f; do
      [ -e "$case/root/etc/apt/$f" ] || echo "gone: ${f#./}"
    done
  })
  out=${out//@ROOT/$case/root} && out=${out//@SCRIPTS/$scripts}
  calls=${calls//@ROOT/$case/root}

  local wrong=()
  [ "$gotStatus" = "$status" ] || wrong+=("status $gotStatus, not $status")
  [ "$got" = "$out" ] || wrong+=("printed:" "$got" "not:" "$out")
  [ -z "$gotErr" ] || wrong+=("on standard error:" "$gotErr")
  [ "$(<"$case/calls")" = "$calls" ] || wrong+=("called:" "$(<"$case/calls")" "not:" "$calls")
  [ "$changed" = "$wrote" ] || wrong+=("wrote: ${changed:-nothing}, not: ${wrote:-nothing}")
  for f in $changed; do
    case $f in
      "$src") [ "$(<"$case/root/etc/apt/$f")" = "$trixieSource" ] || wrong+=("$f:" "$(<"$case/root/etc/apt/$f")") ;;
      "$pin") [ "$(<"$case/root/etc/apt/$f")" = "$glfwPin" ] || wrong+=("$f:" "$(<"$case/root/etc/apt/$f")") ;;
    esac
  done
  judged "$name" "${wrong[@]}"
}

debian='dpkg-query dpkg apt-cache apt-get id'
check "Debian 12 as root, GLFW 3.3 and glm missing: Debian 13's source and pin added, then both installed" \
  release=debian12 apt=bookworm tools="$debian" absent=libglm-dev glfw=3.3.8-1 candidate=3.4-3 \
  out="install-deps: adding @ROOT/etc/apt/$src (trixie from http://deb.example/debian) and @ROOT/etc/apt/$pin (only libglfw3 and libglfw3-dev from it), since Debian 12 has only GLFW 3.3" \
  calls="$(installedAsRoot libglfw3-dev libglm-dev)" \
  wrote="$pin
$src"
check "Debian 12 as root with the pin of before: replaced, though nothing is missing" \
  release=debian12 apt=bookworm state=old-pin tools="$debian" \
  out="install-deps: adding @ROOT/etc/apt/$src (trixie from http://deb.example/debian) and @ROOT/etc/apt/$pin (only libglfw3 and libglfw3-dev from it), since Debian 12 has only GLFW 3.3" \
  calls="dpkg-query
id -u" \
  wrote=$pin
check "Debian 12 through sudo, os-release only in /usr/lib: source and pin added, GLFW installed" \
  os=usr/lib release=debian12 apt=bookworm tools="$debian sudo" uid=1000 sudo=0 absent=libglfw3-dev \
  candidate=3.4-3 \
  out="install-deps: adding @ROOT/etc/apt/$src (trixie from http://deb.example/debian) and @ROOT/etc/apt/$pin (only libglfw3 and libglfw3-dev from it), since Debian 12 has only GLFW 3.3" \
  calls="dpkg-query
id -u
sudo -n true
sudo tee @ROOT/etc/apt/$src
sudo tee @ROOT/etc/apt/$pin
sudo apt-get $aptLine update
apt-get $aptLine update
sudo apt-get $aptLine install --no-install-recommends libglfw3-dev
apt-get $aptLine install --no-install-recommends libglfw3-dev
dpkg-query" \
  wrote="$pin
$src"
check "Debian 12 as root, source and pin there: only GLFW installed" \
  release=debian12 apt=bookworm state=set-up tools="$debian" absent=libglfw3-dev candidate=3.4-3 \
  calls="$(installedAsRoot libglfw3-dev)"
check "Debian 12 as a user with neither root nor sudo: install-deps to run as root, nothing written" \
  release=debian12 apt=bookworm tools="$debian" set=test uid=1000 absent="libglfw3-dev libgtest-dev" \
  status=1 out="install-deps: missing: libglfw3-dev (GLFW >= 3.4) libgtest-dev; as root run: bash @SCRIPTS/install-deps.sh test" \
  calls="dpkg-query
id -u"
check "Debian 12 as root, no Debian archive of bookworm among apt's sources: said, nothing installed" \
  release=debian12 apt=trixie tools="$debian" absent=libglfw3-dev \
  status=1 out="install-deps: GLFW 3.4 comes from Debian 13 (trixie), but no Debian archive serving bookworm was found in @ROOT/etc/apt/sources.list or @ROOT/etc/apt/sources.list.d/ to take it from" \
  calls="dpkg-query
id -u"
check "Debian 13 as root: from its own archive, no source or pin added" \
  release=debian13 apt=trixie tools="$debian" absent="libglfw3-dev libglm-dev" candidate=3.4-3 \
  calls="$(installedAsRoot libglfw3-dev libglm-dev)"
check "Debian 13 as root, glm removed with its configuration kept: installed again" \
  release=debian13 apt=trixie tools="$debian" removed=libglm-dev \
  calls="$(installedAsRoot libglm-dev)"
check "Debian 13, sudo asks a password with no terminal to type it: the apt-get line to run as root" \
  release=debian13 apt=trixie tools="$debian sudo" uid=1000 absent="libglfw3-dev libglm-dev" candidate=3.4-3 \
  status=1 out="install-deps: missing: libglfw3-dev (GLFW >= 3.4) libglm-dev; as root run: apt-get install --no-install-recommends libglfw3-dev libglm-dev" \
  calls="dpkg-query
id -u
sudo -n true
apt-cache show --no-all-versions libglfw3-dev"
check "Linux Mint, of Debian's family by ID_LIKE alone, as root: from its own archive" \
  release=mint tools="$debian" absent=libglm-dev \
  calls="$(installedAsRoot libglm-dev)"
check "Ubuntu 22.04, GLFW 3.3 in its archive, as root: the rest installed, GLFW to come from elsewhere" \
  release=ubuntu tools="$debian" absent="libglfw3-dev libglm-dev" candidate=3.3.6-2 \
  status=1 out="install-deps: still missing: libglfw3-dev (GLFW >= 3.4)
install-deps: GLFW 3.4 must come from elsewhere (a libglfw3-dev of 3.4 or later): apt here offers libglfw3-dev 3.3.6-2, and install-deps.sh adds Debian 13's GLFW on Debian 12 only" \
  calls="dpkg-query
id -u
apt-get $aptLine update
apt-get $aptLine install --no-install-recommends libglfw3-dev libglm-dev
dpkg-query
apt-cache show --no-all-versions libglfw3-dev"
check "Raspbian bookworm, not Debian 12 itself, as a user with neither: apt-get's line, GLFW from elsewhere" \
  release=raspbian apt=bookworm tools="$debian" uid=1000 absent=libglfw3-dev candidate=3.3.8-1 \
  status=1 out="install-deps: missing: libglfw3-dev (GLFW >= 3.4); as root run: apt-get install --no-install-recommends libglfw3-dev
install-deps: GLFW 3.4 must come from elsewhere (a libglfw3-dev of 3.4 or later): apt here offers libglfw3-dev 3.3.8-1, and install-deps.sh adds Debian 13's GLFW on Debian 12 only" \
  calls="dpkg-query
id -u
apt-cache show --no-all-versions libglfw3-dev"
check "a derivative whose apt has no libglfw3-dev, as a user with neither: apt-get's line, GLFW from elsewhere" \
  release=mint tools="$debian" uid=1000 absent=libglfw3-dev \
  status=1 out="install-deps: missing: libglfw3-dev (GLFW >= 3.4); as root run: apt-get install --no-install-recommends libglfw3-dev
install-deps: GLFW 3.4 must come from elsewhere (a libglfw3-dev of 3.4 or later): apt here offers no libglfw3-dev, and install-deps.sh adds Debian 13's GLFW on Debian 12 only" \
  calls="dpkg-query
id -u
apt-cache show --no-all-versions libglfw3-dev"
check "Fedora, no package tools of Debian's: what is missing named, nothing run" \
  release=fedora set=format status=1 out="install-deps: not a Debian system; missing: clang-format"
check "nothing missing on Debian 12 set up, as a user with neither root nor sudo: nothing run or written" \
  release=debian12 apt=bookworm state=set-up tools="dpkg-query dpkg" uid=1000 calls=dpkg-query
check "nothing missing on Debian 12, GLFW 3.4 not from Debian 13, as a user with neither: nothing run or written" \
  release=debian12 apt=bookworm tools="$debian" uid=1000 calls=dpkg-query
check "Debian 12 with the pin of before, as a user with neither root nor sudo: said, and it goes on" \
  release=debian12 apt=bookworm state=old-pin tools="$debian" uid=1000 \
  out="install-deps: @ROOT/etc/apt/$pin lets every package of Debian 13 in, not GLFW alone; as root run: bash @SCRIPTS/install-deps.sh run" \
  calls="dpkg-query
id -u"
check "no set named: the usage" set="" status=2 out="usage: install-deps.sh run|test|bench|format|check"

tally "install-deps.sh"
