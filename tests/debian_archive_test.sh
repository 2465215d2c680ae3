#!/usr/bin/env bash
# debianFamily against os-release files as Debian, its derivatives and others have them, and
# debianArchive against apt source files as machines have them: deb822 (a Debian 12 or 13
# install), one-line (a debootstrap root), and the entries it must pass over.
set -euo pipefail
. "$(dirname "$0")/../scripts/debian-archive.sh"
. "$(dirname "$0")/support/shell_cases.sh"

# expect NAME WANTED (a URI, or "none"), then FILE CONTENT pairs relative to the apt folder.
expect() {
  local name=$1 wanted=$2 got
  shift 2
  rm -rf "$dir/apt" && mkdir -p "$dir/apt/sources.list.d"
  while [ $# -gt 0 ]; do printf '%s' "$2" >"$dir/apt/$1"; shift 2; done
  got=$(debianArchive bookworm "$dir/apt") || got=none
  if [ "$got" = "$wanted" ]; then judged "$name"; else judged "$name" "wanted $wanted, got $got"; fi
}

# family NAME WANTED [CONTENT [USR-LIB-CONTENT]]: debianFamily of a system whose /etc/os-release
# holds CONTENT, or of one without; and /usr/lib/os-release USR-LIB-CONTENT, if given.
family() {
  local name=$1 wanted=$2 got
  rm -rf "$dir/root" && mkdir -p "$dir/root/etc" "$dir/root/usr/lib"
  [ $# -lt 3 ] || printf '%s' "$3" >"$dir/root/etc/os-release"
  [ $# -lt 4 ] || printf '%s' "$4" >"$dir/root/usr/lib/os-release"
  got=$(debianFamily "$dir/root")
  if [ "$got" = "$wanted" ]; then judged "$name"; else judged "$name" "wanted $wanted, got $got"; fi
}

family "Debian 12 as installed" debian12 'PRETTY_NAME="Debian GNU/Linux 12 (bookworm)"
NAME="Debian GNU/Linux"
VERSION_ID="12"
VERSION="12 (bookworm)"
VERSION_CODENAME=bookworm
ID=debian
HOME_URL="https://www.debian.org/"
'
family "Debian 12, values in either quotes, no final newline" debian12 "ID='debian'
VERSION_CODENAME=\"bookworm\""
family "Debian 13" debian 'ID=debian
VERSION_CODENAME=trixie
'
family "Ubuntu" debian 'ID=ubuntu
ID_LIKE=debian
VERSION_CODENAME=noble
'
family "Linux Mint: a list of two" debian 'ID=linuxmint
ID_LIKE="ubuntu debian"
VERSION_CODENAME=wilma
UBUNTU_CODENAME=noble
'
family "elementary OS: ubuntu alone" debian 'ID=elementary
ID_LIKE=ubuntu
VERSION_CODENAME=horus
'
# Derivatives of Debian 12 have archives of their own: the Debian 13 pin is not for them.
family "LMDE 6, Debian 12 underneath" debian 'ID=linuxmint
ID_LIKE=debian
VERSION_CODENAME=faye
DEBIAN_CODENAME=bookworm
'
family "Raspbian, codename bookworm" debian 'ID=raspbian
ID_LIKE=debian
VERSION_CODENAME=bookworm
'
family "AlmaLinux: a list without debian" other 'ID="almalinux"
ID_LIKE="rhel centos fedora"
VERSION_CODENAME=""
'
family "Fedora: no ID_LIKE" other 'ID=fedora
VERSION_CODENAME=""
'
family "debian inside a word, or in a comment" other '#ID=debian
ID=notdebian
ID_LIKE="debianish ubuntu-like"
'
family "no os-release" other
# /etc's, where there is one, overrides the vendor's in /usr/lib.
family "Debian 12 in /etc, another system in /usr/lib" debian12 'ID=debian
VERSION_CODENAME=bookworm
' 'ID=fedora
'

expect "Debian 12 install: security archive first, main suite last with no final newline" \
  http://deb.example/debian \
  sources.list.d/debian.sources 'Types: deb
URIs: http://deb.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
# a snapshot of the same archive
URIs: http://deb.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

expect "debootstrap root: one line, no final newline" http://mirror.example/debian \
  sources.list 'deb http://mirror.example/debian bookworm main'

expect "one-line: security, source, third-party and other components come first" http://mirror.example/debian \
  sources.list.d/a.list '# third-party archives for the same release
deb [arch=amd64 signed-by=/usr/share/keyrings/vendor.gpg] https://vendor.example/debian bookworm main
deb https://tools.example/debian bookworm stable
deb http://security.example/debian-security bookworm-security main
deb-src http://src.example/debian bookworm main
deb http://mirror.example/debian trixie main
  deb [ arch=amd64 ]  http://mirror.example/debian  bookworm  contrib main
'

expect "deb822: disabled, source-only, third-party and other components' stanzas first; folded fields; no final blank line" \
  http://mirror.example/debian \
  sources.list.d/a.sources 'Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://firmware.example/debian
Suites: bookworm
Components: contrib non-free-firmware

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: https://vendor.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGVENDORKEY
 -----END PGP PUBLIC KEY BLOCK-----

types: deb
URIs: http://mirror.example/debian http://second.example/debian
Suites: bookworm-updates
# the release suite on a line of its own
 bookworm
Components: contrib
 main' \
  sources.list.d/b.sources 'Types: deb
URIs: http://later.example/debian
Suites: bookworm
Components: main
'

expect "sources.list is read before sources.list.d" http://first.example/debian \
  sources.list 'deb http://first.example/debian bookworm main
' \
  sources.list.d/debian.sources 'Types: deb
URIs: http://later.example/debian
Suites: bookworm
Components: main
'

expect "no source for the release" none \
  sources.list.d/debian.sources 'Types: deb
URIs: http://deb.example/debian
Suites: trixie bookworm-backports
Components: main
' \
  sources.list.d/old.list.disabled 'deb http://old.example/debian bookworm main
'

expect "no sources at all" none

tally "debianFamily and debianArchive"
