#!/usr/bin/env bash
# scripts/format.sh check on a scratch tree of its own: the script, our list of source folders
# and .clang-format, a clean source in each listed folder, and a misformatted one planted per
# case. clang-format is a stand-in that lays a file out by taking the blanks off its line ends,
# so that the planted file's third line is the one that differs, and fails on a file named
# broken.cpp. Each case is judged by the exact lines printed, the status, and the planted
# files' bytes, which a check leaves as they were. Then make format-check, which runs the same check after installing its packages; and
# format.sh apply, which lays out the misformatted file alone. And the list itself holds every
# folder of this tree that has C++ sources.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
. "$src/scripts/source-folders.sh"
. "$(dirname "$0")/support/shell_cases.sh"

tree=$dir/tree
mkdir -p "$tree/scripts" "$dir/bin"
cp "$src/scripts/format.sh" "$src/scripts/source-folders.sh" "$tree/scripts/"
cp "$src/.clang-format" "$tree/"
for folder in "${sourceFolders[@]}"; do
  mkdir -p "$tree/$folder" && printf '// Clean.\nint value;\n' >"$tree/$folder/clean.cpp"
done
cat >"$dir/bin/clang-format" <<'EOF'
#!/usr/bin/env bash
[ "$1" != --version ] || { echo "Debian clang-format version 14.0.6"; exit 0; }
[ "$1" = --style=file ] || exit 3
[[ ${*: -1} != */broken.cpp ]] || { echo "clang-format: cannot read ${*: -1}" >&2; exit 1; }
if [ "$2" = -i ]; then sed -i 's/[[:blank:]]*$//' "$3"; else sed 's/[[:blank:]]*$//' "$2"; fi
EOF
chmod +x "$dir/bin/clang-format"
sources=${#sourceFolders[@]}

# check NAME STATUS OUTPUT [PLANTED...]: format.sh check, run from another folder, with the
# files PLANTED (paths in the tree) misformatted on their third line.
check() {
  local name=$1 status=$2 out=$3 got gotStatus=0 file wrong=()
  shift 3
  for file; do
    mkdir -p "$(dirname "$tree/$file")"
    printf 'int a;\nint b;\nint c; \t\nint d;\n' >"$tree/$file"
    cp "$tree/$file" "$dir/before"
  done
  got=$(cd / && PATH="$dir/bin:$PATH" bash "$tree/scripts/format.sh" check 2>&1) || gotStatus=$?
  [ "$gotStatus" = "$status" ] || wrong+=("status $gotStatus, not $status")
  [ "$got" = "$out" ] || wrong+=("printed:" "$got" "not:" "$out")
  for file; do
    cmp -s "$tree/$file" "$dir/before" || wrong+=("$file changed")
    rm "$tree/$file"
  done
  judged "$name" "${wrong[@]}"
}

check "a clean tree" 0 "clang-format: $sources files, clang-format 14.0.6
clang-format: clean"
for folder in "${sourceFolders[@]}"; do
  check "a misformatted header deep in $folder/" 1 "clang-format: $((sources + 1)) files, clang-format 14.0.6
$folder/deep/planted.h:3: differs from the format in .clang-format
clang-format: 1 file differs: $folder/deep/planted.h; make format rewrites it" "$folder/deep/planted.h"
done
check "two misformatted sources" 1 "clang-format: $((sources + 2)) files, clang-format 14.0.6
tests/planted.cpp:3: differs from the format in .clang-format
viewer/planted.cpp:3: differs from the format in .clang-format
clang-format: 2 files differ: tests/planted.cpp viewer/planted.cpp; make format rewrites them" \
  viewer/planted.cpp tests/planted.cpp
check "clang-format failing on a source: the check stops there" 1 "clang-format: $((sources + 1)) files, clang-format 14.0.6
clang-format: cannot read tests/broken.cpp
clang-format: failed on tests/broken.cpp" tests/broken.cpp

# make format-check on a misformatted header: the Makefile's recipe, with a stand-in for the
# install of packages that logs the set it is given.
cp "$src/Makefile" "$tree/"
printf '#!/bin/sh\necho "install-deps.sh $*" >>"%s/installed"\n' "$dir" >"$dir/bin/install-deps"
chmod +x "$dir/bin/install-deps"
planted=cube_field/planted.h
printf 'int a;\nint b;\nint c; \t\nint d;\n' >"$tree/$planted" && cp "$tree/$planted" "$dir/before"
status=0
got=$(cd / && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u GNUMAKEFLAGS PATH="$dir/bin:$PATH" \
  make -C "$tree" --no-print-directory format-check deps="$dir/bin/install-deps" 2>&1) || status=$?
wrong=()
[ "$status" = 2 ] || wrong+=("status $status, not make's 2 for a failed recipe")
grep -qxF "$planted:3: differs from the format in .clang-format" <<<"$got" || wrong+=("not named: $planted")
cmp -s "$tree/$planted" "$dir/before" || wrong+=("$planted changed")
[ "$(cat "$dir/installed" 2>/dev/null)" = "install-deps.sh format" ] ||
  wrong+=("installed: $(cat "$dir/installed" 2>/dev/null), not: install-deps.sh format")
[ ${#wrong[@]} -eq 0 ] || wrong+=("printed:" "$got")
judged "make format-check on a misformatted header: fails, names it, leaves it as it was" "${wrong[@]}"

# format.sh apply on the same file: it alone rewritten, as the format has it.
got=$(cd / && PATH="$dir/bin:$PATH" bash "$tree/scripts/format.sh" apply 2>&1) && status=0 || status=$?
wrong=()
[ "$status" = 0 ] || wrong+=("status $status, not 0")
[ "$got" = "clang-format: $((sources + 1)) files, clang-format 14.0.6
clang-format: formatted $planted
clang-format: 1 files formatted" ] || wrong+=("printed:" "$got")
[ "$(cat "$tree/$planted")" = "$(printf 'int a;\nint b;\nint c;\nint d;\n')" ] || wrong+=("$planted:" "$(cat "$tree/$planted")")
judged "format.sh apply: the misformatted file laid out, and named" "${wrong[@]}"
rm "$tree/$planted"

# The folders of this tree that hold C++ sources are the list's: build folders aside, those
# that .gitignore names (build*) and any other that CMake built in.
holding=$(cd "$src" && for folder in */; do
  folder=${folder%/}
  [[ $folder != build* && ! -e $folder/CMakeCache.txt ]] || continue
  [ -z "$(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' \) \
    -print -quit)" ] || echo "$folder"
done | LC_ALL=C sort)
listed=$(printf '%s\n' "${sourceFolders[@]}" | LC_ALL=C sort)
mapfile -t wrong < <(diff <(echo "$listed") <(echo "$holding") | sed -n 's/^</listed, without sources:/p; s/^>/not listed:/p')
judged "the folders of C++ sources are those of scripts/source-folders.sh" "${wrong[@]}"

tally "format.sh"
