#!/usr/bin/env bash
# scripts/static-checks.sh on a tree of a few lines: the script, our list of source folders,
# .clang-tidy and the cppcheck suppressions, a main project and a fuzz project each building
# one clean source of ours, and sources and a header outside our folders with a finding each,
# which are not ours to report: the header included by ours, as glad's is, and stb_image's
# decoder, which the fuzz project compiles in fuzz/. Each case plants a finding and is judged
# by the status, the verdict line and the finding's own line. make static-checks runs it with the real clang-tidy and cppcheck, first;
# make test, which installs neither, with --stand-ins: small stand-ins of ours for clang-tidy,
# run-clang-tidy, cppcheck and clang++, which find the two planted findings as the real tools
# do, in the files the compile database and the header filter give them, and end as they do.
#   static_checks_test.sh [--stand-ins]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
. "$(dirname "$0")/support/shell_cases.sh"

if [ "${1:-}" = --stand-ins ]; then
  mkdir "$dir/bin"
  export PATH="$dir/bin:$PATH"
  printf '#!/bin/sh\nexit 0\n' >"$dir/bin/clang-tidy"
  # The fuzz project is configured with clang++; g++ serves for its plain sources.
  printf '#!/bin/sh\nexec g++ "$@"\n' >"$dir/bin/clang++"
  # run-clang-tidy -p DIR -clang-tidy-binary TIDY [-header-filter REGEX] ...: each file of
  # DIR's database, and each header it includes (from its folder or an -I one) that REGEX finds,
  # searched for a function whose name has an underscore; each file's command line printed
  # once it is done, as run-clang-tidy does; status 1 with a finding.
  cat >"$dir/bin/run-clang-tidy" <<'EOF'
#!/usr/bin/env python3
import json, os, re, sys
args = sys.argv[1:]
value = lambda name: args[args.index(name) + 1]
tidy, found = value("-clang-tidy-binary"), False
headers = re.compile(value("-header-filter")) if "-header-filter" in args else None
def search(path):
    global found
    for number, line in enumerate(open(path), 1):
        named = re.match(r"int ([A-Za-z]+_[A-Za-z_]+)\(", line)
        if named:
            print(f"{path}:{number}:5: error: invalid case style for function '{named.group(1)}' [readability-identifier-naming]")
            found = True
for entry in json.load(open(os.path.join(value("-p"), "compile_commands.json"))):
    search(entry["file"])
    folders = [os.path.dirname(entry["file"])] + re.findall(r"-I(\S+)", entry["command"])
    for line in open(entry["file"]):
        included = re.match(r'#include "(.*)"', line)
        paths = included and [h for h in (os.path.join(f, included.group(1)) for f in folders) if os.path.exists(h)]
        if paths and headers and headers.search(paths[0]):
            search(paths[0])
    print(f"{tidy} -p={value('-p')} {entry['file']}")
sys.exit(1 if found else 0)
EOF
  # cppcheck --project=DATABASE ... --error-exitcode=N: each file of the database searched for
  # a variable given a value twice, passed over with --inline-suppr where the line above the
  # second says so; with one, status N, or 0 where no --error-exitcode says.
  cat >"$dir/bin/cppcheck" <<'EOF'
#!/usr/bin/env python3
import json, sys
options = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
if "--help" in sys.argv:
    sys.exit(0)
found = False
for entry in json.load(open(options["project"])):
    lines = open(entry["file"]).read().split("\n")
    for number in range(2, len(lines)):
        suppressed = lines[number - 1].strip().startswith("// cppcheck-suppress redundantAssignment")
        if lines[number].strip() != "value = 2;" or lines[number - 1 - suppressed].strip() != "value = 1;":
            continue
        if not (suppressed and "--inline-suppr" in sys.argv):
            print(f"{entry['file']}:{number + 1}: style: Variable 'value' is reassigned a value before the old one has been used. [redundantAssignment]")
            found = True
sys.exit(int(options.get("error-exitcode", 0)) if found else 0)
EOF
  chmod +x "$dir/bin/"*
fi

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
target_include_directories(ours PRIVATE viewer vendor)
EOF
cat >"$tree/fuzz/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(tiny_fuzz CXX)
add_library(fuzzed STATIC fuzzed.cpp stb_image.cpp)
EOF
printf '// Clean.\n#include "ours.h"\n#include "theirs.h"\nint doubled(int value) { return 2 * value; }\n' >"$tree/viewer/ours.cpp"
printf '// Clean.\n#pragma once\nint doubled(int value);\n' >"$tree/viewer/ours.h"
printf '// Clean.\nint tripled(int value) { return 3 * value; }\n' >"$tree/fuzz/fuzzed.cpp"
printf '// Not ours: a name of another style.\nint Not_Ours(int value) { return value; }\n' >"$tree/vendor/theirs.cpp"
printf '// Not ours.\n#pragma once\nint Not_Ours_Declared(int value);\n' >"$tree/vendor/theirs.h"
printf '// Not ours.\nint Not_Ours_Decoder(int value) { return value; }\n' >"$tree/fuzz/stb_image.cpp"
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
# The same, suppressed in the code, as the one exception of a kind is.
suppressedFinding='int twice(int value)
{
    value = 1;
    // cppcheck-suppress redundantAssignment ; the reason of this one line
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

check "clean, the findings outside our folders and in stb_image.cpp not reported" 0 "cppcheck: clean" ""
check "a clang-tidy finding in a source" 1 "clang-tidy: findings above" \
  "@TREE/viewer/ours.cpp:2:5: error: invalid case style for function 'Pick_Value'" viewer/ours.cpp "$tidyFinding"
check "a clang-tidy finding in a header of ours" 1 "clang-tidy: findings above" \
  "@TREE/viewer/ours.h:2:5: error: invalid case style for function 'Pick_Value'" viewer/ours.h "$tidyFinding"
check "a clang-tidy finding in a source that only the fuzz project builds" 1 "clang-tidy: findings above" \
  "@TREE/fuzz/fuzzed.cpp:2:5: error: invalid case style for function 'Pick_Value'" fuzz/fuzzed.cpp "$tidyFinding"
check "a cppcheck finding" 1 "cppcheck: findings above" \
  "@TREE/viewer/ours.cpp:5: style: Variable 'value' is reassigned a value before the old one has been used." \
  viewer/ours.cpp "$cppcheckFinding"
check "a cppcheck finding suppressed on the line above it" 0 "cppcheck: clean" "" viewer/ours.cpp "$suppressedFinding"

tally "static-checks.sh"
