#!/usr/bin/env bash
# What --export costs: ostrivel-cli with the page alone, the page and the
# NDJSON export, the export alone (--no-page), and the page with the CSV
# export, on the same generated tree, warm cache, alternating each round.
# Reports median wall and CPU (user + sys) seconds, peak memory and the sizes
# of what was written. CPU time is the steadier figure on a busy machine.
#
#   bench/export.sh [SIZE...]     default size: 100000
#   ROUNDS=5 BENCH_DIR=/tmp/ostrivel-bench bench/export.sh 100000 1000000
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)
rounds=${ROUNDS:-5}
work=${BENCH_DIR:-/tmp/ostrivel-bench}
cli=${CLI:-build/native/cli/ostrivel-cli}
if [ ! -x "$cli" ]; then
  cmake --preset native >/dev/null && cmake --build --preset native --target ostrivel-cli >/dev/null
fi
mkdir -p "$work"
modes=(page page+ndjson ndjson-alone page+csv)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-9s %-13s %8s %8s %8s %10s %10s\n' files mode wall-s cpu-s rss-MB page-MB export-MB
for n in "${sizes[@]}"; do
  tree_root="$work/tree-$n"
  [ -d "$tree_root" ] || /usr/bin/python3 bench/make_tree.py "$tree_root" "$n" >/dev/null
  out="$work/export-out-$n"
  find "$tree_root" -printf '%s %T@ %p\n' >/dev/null
  for m in "${modes[@]}"; do : >"$work/$m.txt"; done
  for ((r = 0; r < rounds; r++)); do
    for m in "${modes[@]}"; do
      rm -rf "$out" && mkdir -p "$out"
      case $m in
        page) args=() ;;
        page+ndjson) args=(--export "$out/x.ndjson") ;;
        ndjson-alone) args=(--no-page --export "$out/x.ndjson") ;;
        page+csv) args=(--export-format csv --export "$out/x.csv") ;;
      esac
      /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$cli" -q -t bench "${args[@]}" \
        "$tree_root" "$out" >/dev/null
      read -r wall user sys rss <"$work/time.txt"
      page=$(find "$out" -name '*.html' -printf '%s\n' | head -1)
      exported=$(find "$out" -name 'x.*' -printf '%s\n' | head -1)
      echo "$wall $(awk "BEGIN {print $user + $sys}") $rss ${page:-0} ${exported:-0}" >>"$work/$m.txt"
    done
  done
  for m in "${modes[@]}"; do
    f="$work/$m.txt"
    printf '%-9s %-13s %8s %8s %8.1f %10.1f %10.1f\n' "$n" "$m" \
      "$(cut -d' ' -f1 "$f" | median)" "$(cut -d' ' -f2 "$f" | median)" \
      "$(echo "$(cut -d' ' -f3 "$f" | median) / 1024" | bc -l)" \
      "$(echo "$(cut -d' ' -f4 "$f" | median) / 1048576" | bc -l)" \
      "$(echo "$(cut -d' ' -f5 "$f" | median) / 1048576" | bc -l)"
  done
done
