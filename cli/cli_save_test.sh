#!/usr/bin/env bash
# ostrivel-cli's page written safely, end to end: the template checked before
# the scan, failures that name the file and the reason, runs into one folder in
# the same second, a write interrupted or out of room, links planted at the
# coming pages' names.
#   cli_save_test.sh EXE [RUNNER...]   RUNNER: e.g. cmake/wine-run.sh for the .exe
# OSTRIVEL_WRITE_SHIM: the preloadable library that slows a write down or
# interrupts it (native only). Parts that need root (mounting, another user) are skipped
# without it.
set -u
exe=$1
shift
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)
case "$exe" in *.exe) windows=1 ;; *) windows=0 ;; esac
export TZ=UTC

work=$(mktemp -d "$PWD/cli-save.XXXXXX")
chmod 755 "$work"
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect_eq() {  # what got want
  if [ "$2" != "$3" ]; then
    fail "$1"
    echo "  got:  $(printf '%q' "$2")"
    echo "  want: $(printf '%q' "$3")"
  fi
}
expect_match() {  # what text extended-regex
  if ! printf '%s' "$2" | grep -Eq -- "$3"; then
    fail "$1: $(printf '%q' "$2") does not match $3"
  fi
}

arg_path() {
  if [ $windows = 1 ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}
unix_path() {
  if [ $windows = 1 ]; then
    local p=${1#Z:}
    printf '%s' "${p//\\//}"
  else
    printf '%s' "$1"
  fi
}

# Runs the program; sets status, out and err (CR of Windows line ends removed).
run() {
  "${runner[@]}" "$exe" "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  out=$(tr -d '\r' <"$work/stdout")
  err=$(tr -d '\r' <"$work/stderr")
}

field() { sed -n "s/^$1=//p" "$2" | tr -d '\r'; }
records() { sed -n '/^DIR DATA:/,/^END/p' "$1" | tr -d '\r' | sed '1d;$d' | sed '/^$/d'; }
# Everything in a folder, hidden names included.
names() { (cd "$1" && ls -A | tr '\n' ' ' | sed 's/ $//'); }

fields=$(arg_path "$here/testdata/fields.html")

# A tree of DIRS folders of FILES files each, with long names, so that its
# page takes a while to write.
make_tree() {  # path dirs files
  local d f folder
  for d in $(seq 1 "$2"); do
    folder="$1/folder $d with a name long enough to make the page take its time to write"
    mkdir -p "$folder"
    for f in $(seq 1 "$3"); do
      : >"$folder/file $f of a folder, named at length so that every record is long.txt"
    done
  done
}

# Whether the page is whole and holds exactly the tree under ROOT: its root,
# one record per folder, every record of that tree, the end of the template.
page_of_tree() {  # page root dirs files
  local page=$1 root r
  root=$(arg_path "$2")
  r=${root//\\//}
  [ "$(field 'SOURCE ROOT' "$page")" = "$r" ] || return 1
  [ "$(field 'NUM DIRS' "$page")" = "$(($3 + 1))" ] || return 1
  [ "$(field 'NUM FILES' "$page")" = "$(($3 * $4))" ] || return 1
  [ "$(records "$page" | wc -l)" = "$(($3 + 1))" ] || return 1
  [ "$(records "$page" | grep -cF "D.p([\"$r")" = "$(($3 + 1))" ] || return 1
  [ "$(tail -c 5 "$page" | tr -d '\r\n')" = END ] || return 1
}

small="$work/small"
mkdir -p "$small/sub"
: >"$small/a.txt"

# ---- the template is checked before the scan

bad="$work/bad-template.html"
printf '\xEF\xBB\xBF[DIR DATA]\xFF\n' >"$bad"
checked="$work/checked"
mkdir "$checked"
run -q --template "$(arg_path "$bad")" "$(arg_path "$small")" "$(arg_path "$checked")"
expect_eq "undecodable template: exit status" "$status" 1
expect_match "undecodable template: names the file" "$err" \
  "^ostrivel-cli: .*bad-template\\.html: No mapping for the Unicode character exists in the target multi-byte code page\$"
expect_eq "undecodable template: no page" "$(names "$checked")" ""

# On a terminal the scan draws its progress from the start: none is drawn
# when the template is missing.
if [ $windows = 0 ] && command -v script >/dev/null; then
  make_tree "$work/scanned" 20 5
  SHELL=/bin/sh script -qec "$(printf '%q ' "$exe" --template "$work/none.html" "$work/scanned" "$checked")" \
    /dev/null >"$work/tty" 2>&1
  tty=$(tr -d '\r' <"$work/tty")
  expect_match "missing template: named" "$tty" 'Cannot find template file ".*none\.html"\.'
  if printf '%s' "$tty" | grep -q '目录'; then fail "missing template: the scan ran first: $tty"; fi
  expect_eq "missing template: no page" "$(names "$checked")" ""
fi

# ---- two runs into one folder in the same second: each page whole

shim=${OSTRIVEL_WRITE_SHIM:-}
if [ $windows = 1 ]; then
  shim=
  # Wine's own writes go through the C library too: the shim, built for this
  # machine, slows and interrupts them all the same.
  if command -v cc >/dev/null &&
    cc -shared -fPIC -o "$work/write_shim.so" "$here/write_shim.c" -ldl 2>/dev/null; then
    wine_shim="$work/write_shim.so"
  fi
fi
make_tree "$work/tree A" 300 30
make_tree "$work/tree B" 150 20
shared="$work/shared"
mkdir "$shared"
# Natively the first run writes to a slow disk, and the second starts once
# the first has written a part of its page, so that the second page is
# written while the first one is.
slow=()
[ -n "$shim" ] && slow=(env LD_PRELOAD="$shim" ASAN_OPTIONS=verify_asan_link_order=0
  OSTRIVEL_SHIM_FOLDER="$shared" OSTRIVEL_SHIM_DELAY_MS=50)
collisions=0
for try in 1 2 3 4 5 6; do
  rm -f "$shared"/*.html
  "${slow[@]}" "${runner[@]}" "$exe" -q --template "$fields" "$(arg_path "$work/tree A")" \
    "$(arg_path "$shared")" >"$work/out-a" 2>"$work/err-a" &
  a=$!
  if [ -n "$shim" ]; then
    for _ in $(seq 1 1000); do
      [ -n "$(find "$shared" -type f -size +100k)" ] && break
      sleep 0.01
    done
  fi
  "${runner[@]}" "$exe" -q --template "$fields" "$(arg_path "$work/tree B")" \
    "$(arg_path "$shared")" >"$work/out-b" 2>"$work/err-b" &
  b=$!
  wait $a
  status_a=$?
  wait $b
  status_b=$?
  expect_eq "same second, try $try: exit statuses" "$status_a $status_b" "0 0"
  page_a=$(unix_path "$(tr -d '\r' <"$work/out-a")")
  page_b=$(unix_path "$(tr -d '\r' <"$work/out-b")")
  [ "$page_a" = "$page_b" ] && collisions=$((collisions + 1))
  for page in "$shared"/*; do
    if ! page_of_tree "$page" "$work/tree A" 300 30 && ! page_of_tree "$page" "$work/tree B" 150 20
    then
      fail "same second, try $try: $(basename "$page") is not one tree's whole page"
    fi
  done
  expect_match "same second, try $try: pages alone in the folder" "$(names "$shared")" \
    '^[0-9]{12}\.html( [0-9]{12}\.html)?$'
done
echo "two runs into one folder: $collisions of 6 tries wrote the same page name"

# ---- a write that runs out of room, a write interrupted, links planted

if [ "$(id -u)" = 0 ]; then
  tiny="$work/tiny"
  mkdir "$tiny"
  if mount -t tmpfs -o size=64k tmpfs "$tiny"; then
    mounted+=("$tiny")
    run -q --template "$fields" "$(arg_path "$work/tree B")" "$(arg_path "$tiny")"
    expect_eq "full disk: exit status" "$status" 1
    expect_eq "full disk: standard output" "$out" ""
    tiny_arg=$(arg_path "$tiny")
    expect_match "full disk: the page and the reason" "$err" \
      "^ostrivel-cli: $(printf '%s' "$tiny_arg" | sed 's/[][\\.*^$|+?(){}]/\\&/g').[0-9]{12}\\.html: Stream write error \\(.+\\)\$"
    [ $windows = 0 ] && expect_match "full disk: the system's words" "$err" '\(No space left on device\)$'
    expect_eq "full disk: nothing left in the folder" "$(names "$tiny")" ""
  else
    echo "SKIP: full disk (cannot mount a tmpfs)"
  fi

  # A user who may write in the output folder plants links at the names of
  # the coming seconds' pages; a run by root must replace them, not write
  # through them.
  if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
    planted="$work/planted"
    mkdir "$planted"
    chown nobody "$planted"
    victim="$work/victim"
    printf 'root only\n' >"$victim"
    chmod 600 "$victim"
    as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    now=$(date +%s)
    planted_ok=1
    for s in $(seq 0 20); do
      "${as_nobody[@]}" ln -s "$victim" "$planted/$(date -d "@$((now + s))" +%y%m%d%H%M%S).html" ||
        planted_ok=0
    done
    if [ $planted_ok = 1 ]; then
      run -q --template "$fields" "$(arg_path "$small")" "$(arg_path "$planted")"
      expect_eq "planted link: exit status" "$status" 0
      expect_eq "planted link: the victim is unchanged" "$(cat "$victim")" "root only"
      page=$(unix_path "$out")
      if [ -L "$page" ] || [ ! -f "$page" ]; then
        fail "planted link: $page is not a page of its own"
      else
        small_arg=$(arg_path "$small")
        expect_eq "planted link: the run's page" "$(field 'SOURCE ROOT' "$page")" "${small_arg//\\//}"
      fi
    else
      echo "SKIP: planted link (nobody cannot write in $planted)"
    fi
  fi
else
  echo "SKIP: full disk and planted links (not root)"
fi

# Interrupted while the page is written: no page cut short under a page's
# name, and nothing else either; killed outright, at most the temporary file.
if [ -n "$shim" ]; then
  for signal in INT TERM HUP KILL; do
    number=$(kill -l "$signal")
    stopped="$work/interrupted-$signal"
    mkdir "$stopped"
    LD_PRELOAD="$shim" ASAN_OPTIONS=verify_asan_link_order=0 OSTRIVEL_SHIM_FOLDER="$stopped" \
      OSTRIVEL_SHIM_SIGNAL=$number "$exe" -q --template "$fields" "$work/tree B" "$stopped" \
      >/dev/null 2>&1
    expect_eq "interrupted by SIG$signal: ended by it" "$?" "$((128 + number))"
    if [ $signal = KILL ]; then
      expect_match "interrupted by SIGKILL: the temporary file alone" "$(names "$stopped")" \
        '^(\.[0-9]{12}\.html\.[0-9a-f]{12}\.ostrivel-tmp)?$'
    else
      expect_eq "interrupted by SIG$signal: nothing left" "$(names "$stopped")" ""
    fi
  done
fi

# Under Wine a SIGINT is the console's Ctrl+C, which the program's control
# handler answers in a thread of its own while the write goes on, slowly.
if [ -n "${wine_shim:-}" ]; then
  stopped="$work/interrupted-ctrl-c"
  mkdir "$stopped"
  LD_PRELOAD="$wine_shim" OSTRIVEL_SHIM_FOLDER="$stopped" OSTRIVEL_SHIM_DELAY_MS=200 \
    OSTRIVEL_SHIM_SIGNAL=2 "${runner[@]}" "$exe" -q --template "$fields" \
    "$(arg_path "$work/tree B")" "$(arg_path "$stopped")" >"$work/stdout" 2>/dev/null
  expect_eq "interrupted by Ctrl+C: no page reported" "$(tr -d '\r' <"$work/stdout")" ""
  expect_eq "interrupted by Ctrl+C: nothing left" "$(names "$stopped")" ""
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
