#!/usr/bin/env bash
# Times ostrivel-cli (native build) against two references on the same
# generated tree: find -printf (one walk and one stat per entry, the practical
# floor of a tool) and walk, a one-thread C walk (openat + getdents64 +
# fstatat, bench/walk.c: the floor of the system calls themselves); and
# tree -J, a peer that writes a listing. The programs alternate in each round;
# the table gives the median with min-max of wall and CPU (user + sys) time,
# the peak RSS, and ratios of the medians.
#
#   bench/run.sh [SIZE...]   SIZE: N files (make_tree.py ROOT N) or chainN,
#                            a chain of N nested folders (make_tree.py --chain)
#                            default: 10000 100000 1000000
#   ROUNDS=5 KEEP=1 BENCH_DIR=/tmp/ostrivel-bench bench/run.sh 100000 chain2000
#   COLD=1 bench/run.sh 100000   (as root) drop the page cache before every run
#   TREE=0                       leave tree -J out
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
rounds=${ROUNDS:-3}
work=${BENCH_DIR:-/tmp/ostrivel-bench}
cli=${CLI:-build/native/cli/ostrivel-cli}
cold=${COLD:-0}
if [ ! -x "$cli" ]; then
  cmake --preset native >/dev/null && cmake --build --preset native --target ostrivel-cli >/dev/null
fi
programs=(cli find walk)
if [ "${TREE:-1}" = 1 ]; then
  command -v tree >/dev/null || { echo "bench: needs tree (apt-get install tree), or TREE=0"; exit 1; }
  programs+=(tree)
fi
if [ "$cold" = 1 ] && [ "$(id -u)" != 0 ]; then
  echo "bench: COLD=1 drops the page cache, which needs root"
  exit 1
fi
mkdir -p "$work"
cc -O2 -o "$work/walk" bench/walk.c

# One measurement: prints "wall-s cpu-s peak-kB", or "failed" when the
# program did not succeed (its error goes to stderr).
measure() {
  [ "$cold" = 1 ] && { sync; echo 3 >/proc/sys/vm/drop_caches; }
  if /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt"; then
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt"
  else
    echo "bench: $1 failed:" >&2
    tail -3 "$work/stderr.txt" >&2
    echo failed
  fi
}
# Median, min and max of one column of a program's rounds; "-" when a round failed.
stats() {
  if grep -q failed "$work/$1.txt"; then echo "- - -"; return; fi
  cut -d' ' -f"$2" "$work/$1.txt" | sort -n |
    awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)], a[1], a[NR] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2fx", a / b }'; }

printf '%s rounds, %s cache\n' "$rounds" "$([ "$cold" = 1 ] && echo cold || echo warm)"
printf '%-12s %-12s %-20s %-20s %9s %10s %9s %9s %9s %9s\n' size program \
  'wall-s (min-max)' 'cpu-s (min-max)' peak-MB B/file wall/find wall/walk cpu/find cpu/walk
for size in "${sizes[@]}"; do
  tree_root="$work/tree-$size"
  if [ ! -d "$tree_root" ]; then
    case $size in
      chain*) /usr/bin/python3 bench/make_tree.py --chain "$tree_root" "${size#chain}" >/dev/null ;;
      *) /usr/bin/python3 bench/make_tree.py "$tree_root" "$size" >/dev/null ;;
    esac
  fi
  files=$("$work/walk" "$tree_root" | awk '{ print $1 }')
  out="$work/out-$size"
  rm -rf "$out" && mkdir -p "$out"
  # Warm the cache once.
  [ "$cold" = 1 ] || find "$tree_root" -printf '%s %T@ %p\n' >/dev/null
  for prog in "${programs[@]}"; do : >"$work/$prog.txt"; done
  for ((r = 0; r < rounds; r++)); do
    for prog in "${programs[@]}"; do
      case $prog in
        cli) measure "$cli" -q -t bench "$tree_root" "$out" ;;
        find) measure find "$tree_root" -printf '%s %T@ %p\n' ;;
        walk) measure "$work/walk" "$tree_root" ;;
        tree) measure tree -a -s -D -J "$tree_root" ;;
      esac >>"$work/$prog.txt"
    done
  done
  read -r find_wall _ < <(stats find 1)
  read -r find_cpu _ < <(stats find 2)
  read -r walk_wall _ < <(stats walk 1)
  read -r walk_cpu _ < <(stats walk 2)
  for prog in "${programs[@]}"; do
    read -r wall wall_min wall_max < <(stats "$prog" 1)
    read -r cpu cpu_min cpu_max < <(stats "$prog" 2)
    kb=$(grep -q failed "$work/$prog.txt" && echo - || cut -d' ' -f3 "$work/$prog.txt" | sort -n | tail -1)
    name=$prog; [ "$prog" = cli ] && name=ostrivel-cli
    printf '%-12s %-12s %-20s %-20s %9s %10s %9s %9s %9s %9s\n' "$size" "$name" \
      "$wall ($wall_min-$wall_max)" "$cpu ($cpu_min-$cpu_max)" \
      "$(awk -v k="$kb" 'BEGIN { print (k == "-" ? "-" : sprintf("%.1f", k / 1024)) }')" \
      "$(awk -v k="$kb" -v n="$files" 'BEGIN { print (k == "-" ? "-" : sprintf("%.0f", k * 1024 / n)) }')" \
      "$(ratio "$wall" "$find_wall")" "$(ratio "$wall" "$walk_wall")" \
      "$(ratio "$cpu" "$find_cpu")" "$(ratio "$cpu" "$walk_cpu")"
  done
  page=$(ls -S "$out"/*.html 2>/dev/null | head -1)
  if [ -n "$page" ]; then
    cli_kb=$(cut -d' ' -f3 "$work/cli.txt" | sort -n | tail -1)
    printf '%-12s page %s: %.1f MB, ostrivel-cli peak RSS %.2fx the page\n' "$size" "$(basename "$page")" \
      "$(awk -v b="$(stat -c %s "$page")" 'BEGIN{print b/1048576}')" \
      "$(awk -v k="$cli_kb" -v b="$(stat -c %s "$page")" 'BEGIN{print k*1024/b}')"
  fi
  rm -rf "$out"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$tree_root"
done
