#!/usr/bin/env bash
# Every C++ source of ours as .clang-format lays it out: the names of the files that differ, and a
# failure, so that a change is formatted before it lands rather than in a later commit of its own.
set -euo pipefail
source_dir=$1
cd "$source_dir"
mapfile -d '' sources < <(find services sound game host app tests bench fuzz \
  \( -name node_modules -o -name build \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
unformatted=()
for source in "${sources[@]}"; do
  clang-format --dry-run --Werror "$source" >/dev/null 2>&1 || unformatted+=("$source")
done
if ((${#unformatted[@]} > 0)); then
  echo "not as .clang-format lays them out (clang-format -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "every source formatted"
