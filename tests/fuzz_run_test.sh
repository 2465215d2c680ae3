#!/usr/bin/env bash
# make fuzz as the Makefile runs it, after its build: the seed replay, then the fuzzer. The build
# and the two executables are stand-ins: cmake does nothing, and in a fuzz build folder of the
# test's own replay_fuzz_seeds prints two lines and data_files_fuzz nothing, each ending with
# the status its case gives; all three, and a stand-in for install-deps.sh, log how they were
# called. Each case is judged by make's status, the calls in their order (the packages of make
# check's set first, as the fuzz build needs clang's), and the replay's lines as make shows
# them: its last on success, all of them when it fails.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/support/shell_cases.sh"
bash=$(command -v bash)

mkdir "$dir/bin" "$dir/fuzz"
standIn() { { echo "#!$bash"; cat; } >"$1" && chmod +x "$1"; }
standIn "$dir/bin/cmake" <<EOF
echo "cmake \$*" >>"$dir/calls"
EOF
standIn "$dir/bin/install-deps" <<EOF
echo "install-deps.sh \$*" >>"$dir/calls"
EOF
standIn "$dir/fuzz/replay_fuzz_seeds" <<EOF
echo "replay_fuzz_seeds \$*" >>"$dir/calls"
echo "bmp: as its verdict says"
echo "gif: \$(<"$dir/replay-verdict")"
exit \$(<"$dir/replay-status")
EOF
# The fuzzer's first option, its time, and the two corpus folders it is given, which must be
# there, as libFuzzer's must.
standIn "$dir/fuzz/data_files_fuzz" <<EOF
echo "data_files_fuzz \$1 \${*: -2}" >>"$dir/calls"
for folder in "\${@: -2}"; do [ -d "\$folder" ] || { echo "no folder \$folder"; exit 1; }; done
exit \$(<"$dir/fuzzer-status")
EOF

configured="install-deps.sh check
cmake -S fuzz -B $dir/fuzz -DCMAKE_CXX_COMPILER=clang++
cmake --build $dir/fuzz -j 2
replay_fuzz_seeds $src/fuzz/corpus $src/fuzz/seed_verdicts.txt"
fuzzed="data_files_fuzz -max_total_time=3 corpus $src/fuzz/corpus"

# check NAME REPLAY-STATUS FUZZER-STATUS MAKE-FAILS CALLS LINES...: make fuzz, the replay's
# second line saying "as its verdict says" when it passes, and LINES each a line make must show.
check() {
  local name=$1 replay=$2 fuzzer=$3 fails=$4 calls=$5 got status=0 line wrong=()
  shift 5
  echo "$replay" >"$dir/replay-status" && echo "$fuzzer" >"$dir/fuzzer-status" && : >"$dir/calls"
  if [ "$replay" = 0 ]; then echo "as its verdict says"; else echo "picture 2x2 01, where its verdict is: picture 1x1 00"; fi \
    >"$dir/replay-verdict"
  got=$(env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u GNUMAKEFLAGS PATH="$dir/bin:$PATH" \
    make -C "$src" --no-print-directory fuzz deps="$dir/bin/install-deps" CMAKE_FLAGS= JOBS=2 FUZZ_BUILD="$dir/fuzz" FUZZ_SECONDS=3 2>&1) || status=$?
  if [ "$fails" = yes ]; then [ "$status" != 0 ] || wrong+=("make fuzz ended 0"); else
    [ "$status" = 0 ] || wrong+=("make fuzz ended $status"); fi
  [ "$(<"$dir/calls")" = "$calls" ] || wrong+=("called:" "$(<"$dir/calls")" "not:" "$calls")
  for line; do grep -qxF -- "$line" <<<"$got" || wrong+=("not shown: $line"); done
  [ ${#wrong[@]} -eq 0 ] || wrong+=("printed:" "$got")
  judged "$name" "${wrong[@]}"
}

check "the replay passes: its last line, then the fuzzer" 0 0 no "$configured
$fuzzed" "gif: as its verdict says"
check "the replay fails: all its lines, no fuzzer, a failure" 1 0 yes "$configured" "bmp: as its verdict says" \
  "gif: picture 2x2 01, where its verdict is: picture 1x1 00"
check "the fuzzer fails after the replay: a failure" 0 1 yes "$configured
$fuzzed"

tally "make fuzz"
