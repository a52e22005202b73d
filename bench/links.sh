#!/usr/bin/env bash
# Times ostrivel-cli on trees of directory links that a walk entering every
# link would list many times over, and prints what the page counts:
#   graph  LEVELS folders side by side, each holding a file and two links to
#          the next (no loop, yet 2^LEVELS paths through the links);
#   nest   the same with each level inside the one before, as two links to
#          the real folder beside them.
# Each physical folder must be listed once: one record per folder and one
# per link, each file counted once.
#
#   bench/links.sh [LEVELS]        default: 20
#   CLI=build/native/cli/ostrivel-cli BENCH_DIR=/tmp/ostrivel-bench bench/links.sh 24
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-20}
work=${BENCH_DIR:-/tmp/ostrivel-bench}/links-$levels
cli=${CLI:-build/native/cli/ostrivel-cli}
if [ ! -x "$cli" ]; then
  cmake --preset native >/dev/null && cmake --build --preset native --target ostrivel-cli >/dev/null
fi
rm -rf "$work" && mkdir -p "$work/graph" "$work/nest" "$work/out"

for ((i = 0; i <= levels; i++)); do
  mkdir "$work/graph/l$i"
  echo x >"$work/graph/l$i/f"
  if ((i < levels)); then
    ln -s "../l$((i + 1))" "$work/graph/l$i/a"
    ln -s "../l$((i + 1))" "$work/graph/l$i/b"
  fi
done
path="$work/nest"
for ((i = 0; i < levels; i++)); do
  mkdir "$path/d"
  echo x >"$path/f"
  ln -s d "$path/a"
  ln -s d "$path/b"
  path="$path/d"
done

printf '%-6s %8s %12s %8s %8s %10s\n' tree seconds peak-RSS-MB folders files page-KB
for tree in graph nest; do
  /usr/bin/time -f '%e %M' -o "$work/time.txt" \
    "$cli" -q -t bench --template cli/testdata/fields.html "$work/$tree" "$work/out" >"$work/page.txt"
  page=$(cat "$work/page.txt")
  read -r seconds kb <"$work/time.txt"
  dirs=$(sed -n 's/^NUM DIRS=//p' "$page" | tr -d '\r')
  files=$(sed -n 's/^NUM FILES=//p' "$page" | tr -d '\r')
  printf '%-6s %8s %12s %8s %8s %10s\n' "$tree" "$seconds" "$((kb / 1024))" "$dirs" "$files" \
    "$(($(stat -c %s "$page") / 1024))"
  rm -f "$page"
done
rm -rf "$work"
