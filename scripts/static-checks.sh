#!/usr/bin/env bash
# clang-tidy (checks in .clang-tidy) and cppcheck over our own sources, not the generated
# glad loader; any finding fails. Usage: static-checks.sh [build directory for the analysis]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-analysis}
jobs=${JOBS:-$(nproc)}

# A compile database with every target of ours (benchmarks and the sanitizer options
# included); only the loader is built, for the header our sources include.
cmake -S . -B "$build" -DBUILD_TESTS=ON -DBUILD_BENCHMARKS=ON -DSANITIZE=ON >/dev/null
cmake --build "$build" --target glad -j "$jobs" >/dev/null

ours="^$PWD/(viewer|cube_scene|cube_field|tools|harness|tests|bench|sanitizer)/"
echo "clang-tidy:"
# -Wno-unknown-warning-option: clang does not know some GCC-only warning flags in the database.
run-clang-tidy -quiet -p "$build" -j "$jobs" -extra-arg=-Wno-unknown-warning-option "$ours" \
  >"$build/clang-tidy.log" 2>&1 || { grep -E '(warning|error):' "$build/clang-tidy.log"; echo "clang-tidy: findings above"; exit 1; }
echo "clang-tidy: clean"

# cppcheck's own path filters do not hold with a compile database, so it gets one of ours only.
python3 - "$build" "$ours" <<'PY'
import json, re, sys
build, ours = sys.argv[1], re.compile(sys.argv[2])
entries = json.load(open(f"{build}/compile_commands.json"))
json.dump([e for e in entries if ours.match(e["file"])], open(f"{build}/ours.json", "w"))
PY

# useStlAlgorithm is a matter of taste: a plain loop often says it better here.
echo "cppcheck:"
cppcheck --project="$build/ours.json" \
  --library=googletest --library=opengl --library=posix --std=c++17 -j "$jobs" --quiet \
  --enable=warning,performance,portability,style --inline-suppr --error-exitcode=1 \
  --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
  --template='{file}:{line}: {severity}: {message} [{id}]'
echo "cppcheck: clean"
