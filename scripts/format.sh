#!/usr/bin/env bash
# clang-format (the layout in .clang-format) over our own C++ sources, those of the folders
# that source-folders.sh names, not the generated glad loader, which lives in the build
# directories. `check` names each file that differs from
# the format, with its first line that does, and fails if any does; `apply` rewrites those
# files in place. The sources are found in the folders themselves, so a tree that is not a
# git clone is checked too, and a new file before it is added.
#   bash scripts/format.sh check|apply
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
[ "$mode" = check ] || [ "$mode" = apply ] || { echo "usage: format.sh check|apply"; exit 2; }
command -v clang-format >/dev/null ||
  { echo "clang-format: not installed; bash scripts/install-deps.sh format installs it"; exit 1; }

. scripts/source-folders.sh
mapfile -t files < <(find "${sourceFolders[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \
  -o -name '*.c' \) | LC_ALL=C sort)
version=$(clang-format --version)
version=${version##*version }
echo "clang-format: ${#files[@]} files, clang-format ${version%% *}"

differing=()
for file in "${files[@]}"; do
  # --style=file: the nearest .clang-format above the file, which is ours at the top of the tree.
  formatted=$(clang-format --style=file "$file" && echo x) || { echo "clang-format: failed on $file"; exit 1; }
  [ "$formatted" != "$(cat "$file"; echo x)" ] || continue
  if [ "$mode" = apply ]; then
    clang-format --style=file -i "$file"
    echo "clang-format: formatted $file"
  else
    line=$({ diff "$file" <(printf '%s' "${formatted%x}") || true; } | sed -n '1s/^\([0-9]*\).*/\1/p')
    echo "$file:$line: differs from the format in .clang-format"
  fi
  differing+=("$file")
done

if [ "$mode" = apply ]; then
  echo "clang-format: ${#differing[@]} files formatted"
elif [ ${#differing[@]} -eq 0 ]; then
  echo "clang-format: clean"
else
  if [ ${#differing[@]} -eq 1 ]; then what="1 file differs"; them=it; else what="${#differing[@]} files differ"; them=them; fi
  echo "clang-format: $what: ${differing[*]}; make format rewrites $them"
  exit 1
fi
