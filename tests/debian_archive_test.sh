#!/usr/bin/env bash
# debianArchive against apt source files as machines have them: deb822 (a Debian 12 or 13
# install), one-line (a debootstrap root), and the entries it must pass over.
set -euo pipefail
. "$(dirname "$0")/../scripts/debian-archive.sh"
# /tmp where TMPDIR names no usable folder, as the compiler and the harness fall back.
dir=$(mktemp -d 2>/dev/null || mktemp -d -p /tmp)
trap 'rm -rf "$dir"' EXIT
passed=0 failed=0

# expect NAME WANTED (a URI, or "none"), then FILE CONTENT pairs relative to the apt folder.
expect() {
  local name=$1 wanted=$2 got
  shift 2
  rm -rf "$dir/apt" && mkdir -p "$dir/apt/sources.list.d"
  while [ $# -gt 0 ]; do printf '%s' "$2" >"$dir/apt/$1"; shift 2; done
  got=$(debianArchive bookworm "$dir/apt") || got=none
  if [ "$got" = "$wanted" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAILED: $name: wanted $wanted, got $got"
  fi
}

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
deb-src http://mirror.example/debian bookworm main
deb http://mirror.example/debian trixie main
  deb [ arch=amd64 ]  http://mirror.example/debian  bookworm  contrib main
'

expect "deb822: disabled, source-only and third-party stanzas first; folded fields; no final blank line" \
  http://mirror.example/debian \
  sources.list.d/a.sources 'Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
Components: main
Enabled: no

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

echo "debianArchive: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
