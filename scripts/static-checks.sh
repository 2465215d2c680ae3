#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) and cppcheck over our own sources (the folders that
# source-folders.sh names), not the generated glad loader; any finding fails.
#   bash scripts/static-checks.sh [build directory for the analysis]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-analysis}
jobs=${JOBS:-$(nproc)}

# A compile database with every target of ours (benchmarks and the sanitizer options
# included); only the loader is built, for the header our sources include. The fuzz build,
# a CMake project of its own for clang, writes its own database when configured (in a
# folder apart from the one where the main build builds fuzz/'s libraries).
cmake -S . -B "$build" -DBUILD_TESTS=ON -DBUILD_BENCHMARKS=ON -DSANITIZE=ON >/dev/null
cmake --build "$build" --target glad -j "$jobs" >/dev/null
cmake -S fuzz -B "$build/fuzz-project" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# One database of our own sources for both checkers (cppcheck's own path filters do not
# hold with a compile database), whose length tells how far clang-tidy is: the main
# build's, then the fuzz build's for the files only it compiles, as it compiles them. Not
# fuzz/stb_image.cpp, which is stb_image's decoder compiled from its header.
. scripts/source-folders.sh
folders=$(IFS='|' && echo "${sourceFolders[*]}")
ours="^$PWD/($folders)/"
files=$(python3 - "$build" "$ours" <<'PY'
import json, os, re, sys
build, ours = sys.argv[1], re.compile(sys.argv[2])
mine, seen = [], set()
for database in (f"{build}/compile_commands.json", f"{build}/fuzz-project/compile_commands.json"):
    for entry in json.load(open(database)):
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if ours.match(path) and path not in seen and not path.endswith("/fuzz/stb_image.cpp"):
            seen.add(path)
            mine.append(dict(entry, file=path))
os.makedirs(f"{build}/ours", exist_ok=True)
json.dump(mine, open(f"{build}/ours/compile_commands.json", "w"))
print(len(mine))
PY
)

# Passes clang-tidy's output to LOG and says how far it is each time another tenth of the
# files is done; a file is done at each line that starts with MARK.
#   progress MARK LOG
progress() {
  local mark=$1 log=$2 done=0 tenths=0 line
  : >"$log"
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    # run-clang-tidy 19 puts "[ N/M][T s] " before the command line.
    [[ ${line#\[*\]\[*\] } == "$mark"* ]] || continue
    done=$((done + 1))
    if [ $((done * 10 / files)) -gt "$tenths" ]; then
      tenths=$((done * 10 / files))
      echo "clang-tidy: $done of $files files, $((SECONDS - started)) s"
    fi
  done
}

echo "clang-tidy: $files files on $jobs cores"
started=$SECONDS
# run-clang-tidy prints each file's command line when it is done with the file (unbuffered,
# so as it happens). The header filter, our folders', is given here rather than in
# .clang-tidy, so that the one list above says it. -Wno-unknown-warning-option: clang does
# not know some GCC-only warning flags in the database.
tidy=$(command -v clang-tidy)
PYTHONUNBUFFERED=1 run-clang-tidy -quiet -clang-tidy-binary "$tidy" -p "$build/ours" -j "$jobs" \
  -header-filter "/($folders)/" -extra-arg=-Wno-unknown-warning-option 2>&1 | progress "$tidy " "$build/clang-tidy.log" ||
  { grep -E '(warning|error):' "$build/clang-tidy.log"; echo "clang-tidy: findings above"; exit 1; }
echo "clang-tidy: clean"

# The suppressions that apply to a kind of code are listed, each with its reason, in
# scripts/cppcheck-suppressions.txt. cppcheck 2.11 and later limit their analysis of
# branches unless told not to (2.10 does not, nor does it know the option), and say so for
# each file.
depth=()
[[ $(cppcheck --help) != *--check-level* ]] || depth=(--check-level=exhaustive)
echo "cppcheck:"
cppcheck --project="$build/ours/compile_commands.json" "${depth[@]}" \
  --library=googletest --library=opengl --library=posix --std=c++17 -j "$jobs" --quiet \
  --enable=warning,performance,portability,style --inline-suppr --error-exitcode=1 \
  --suppressions-list=scripts/cppcheck-suppressions.txt \
  --template='{file}:{line}: {severity}: {message} [{id}]' || { echo "cppcheck: findings above"; exit 1; }
echo "cppcheck: clean"
