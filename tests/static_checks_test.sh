#!/usr/bin/env bash
# scripts/static-checks.sh, with the real clang-tidy and cppcheck, on a tree of a few lines: the
# script, our list of source folders, .clang-tidy and the cppcheck suppressions, a main project
# and a fuzz project each building one clean source of ours, and a source outside our folders
# with a finding, which is not ours to report. Each case plants a finding and is judged by the
# status, the verdict line and the finding's own line. make static-checks runs it first, as it
# needs the check set's tools.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/support/shell_cases.sh"

tree=$dir/tree
mkdir -p "$tree/scripts" "$tree/viewer" "$tree/fuzz" "$tree/vendor"
cp "$src/scripts/static-checks.sh" "$src/scripts/source-folders.sh" "$src/scripts/cppcheck-suppressions.txt" \
  "$tree/scripts/"
cp "$src/.clang-tidy" "$tree/"
# The options the script configures with, taken so that CMake does not warn of them.
cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(tiny CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(options ${BUILD_TESTS} ${BUILD_BENCHMARKS} ${SANITIZE})
add_custom_target(glad)
add_library(ours STATIC viewer/ours.cpp vendor/theirs.cpp)
target_include_directories(ours PRIVATE viewer)
EOF
cat >"$tree/fuzz/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(tiny_fuzz CXX)
add_library(fuzzed STATIC fuzzed.cpp)
EOF
printf '// Clean.\n#include "ours.h"\nint doubled(int value) { return 2 * value; }\n' >"$tree/viewer/ours.cpp"
printf '// Clean.\n#pragma once\nint doubled(int value);\n' >"$tree/viewer/ours.h"
printf '// Clean.\nint tripled(int value) { return 3 * value; }\n' >"$tree/fuzz/fuzzed.cpp"
printf '// Not ours: a name of another style.\nint Not_Ours(int value) { return value; }\n' >"$tree/vendor/theirs.cpp"
for file in viewer/ours.cpp viewer/ours.h fuzz/fuzzed.cpp; do cp "$tree/$file" "$dir/${file//\//-}"; done

# A name that clang-tidy's naming check finds and cppcheck passes, and an assignment that only
# cppcheck finds; each is the line after the file's first.
tidyFinding='int Pick_Value(int value) { return value; }'
cppcheckFinding='int twice(int value)
{
    value = 1;
    value = 2;
    return value;
}'

# check NAME STATUS VERDICT FINDING [FILE LINES]: static-checks.sh with FILE (of the tree) made
# of its first line and LINES, judged by its status, its last line and a line of its output
# that starts with FINDING ("" for none), @TREE standing for the tree's path.
check() {
  local name=$1 status=$2 verdict=$3 finding=${4//@TREE/$tree} file=${5:-} got gotStatus=0 wrong=()
  [ -z "$file" ] || { head -n 1 "$tree/$file" >"$dir/planted" && echo "$6" >>"$dir/planted" &&
    mv "$dir/planted" "$tree/$file"; }
  # Without the colours clang-tidy gives its lines.
  got=$(cd / && JOBS=2 bash "$tree/scripts/static-checks.sh" "$dir/analysis" 2>&1) || gotStatus=$?
  got=$(sed 's/\x1b\[[0-9;]*m//g' <<<"$got")
  [ "$gotStatus" = "$status" ] || wrong+=("status $gotStatus, not $status")
  [ "$(tail -n 1 <<<"$got")" = "$verdict" ] || wrong+=("ended: $(tail -n 1 <<<"$got")" "not: $verdict")
  [ -z "$finding" ] || grep -qF -- "$finding" <<<"$got" || wrong+=("no line with: $finding")
  [ ${#wrong[@]} -eq 0 ] || wrong+=("printed:" "$got")
  [ -z "$file" ] || cp "$dir/${file//\//-}" "$tree/$file"
  judged "$name" "${wrong[@]}"
}

check "clean, the finding outside our folders not reported" 0 "cppcheck: clean" ""
check "a clang-tidy finding in a source" 1 "clang-tidy: findings above" \
  "@TREE/viewer/ours.cpp:2:5: error: invalid case style for function 'Pick_Value'" viewer/ours.cpp "$tidyFinding"
check "a clang-tidy finding in a header of ours" 1 "clang-tidy: findings above" \
  "@TREE/viewer/ours.h:2:5: error: invalid case style for function 'Pick_Value'" viewer/ours.h "$tidyFinding"
check "a clang-tidy finding in a source that only the fuzz project builds" 1 "clang-tidy: findings above" \
  "@TREE/fuzz/fuzzed.cpp:2:5: error: invalid case style for function 'Pick_Value'" fuzz/fuzzed.cpp "$tidyFinding"
check "a cppcheck finding" 1 "cppcheck: findings above" \
  "@TREE/viewer/ours.cpp:5: style: Variable 'value' is reassigned a value before the old one has been used." \
  viewer/ours.cpp "$cppcheckFinding"

tally "static-checks.sh"
