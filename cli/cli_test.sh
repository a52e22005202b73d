#!/usr/bin/env bash
# ostrivel-cli end to end, as a user runs it: exit statuses, standard output
# and error, and the page it writes for a tree made on disk.
#   cli_test.sh EXE [RUNNER...]   RUNNER: e.g. cmake/wine-run.sh for the .exe
set -u
exe=$1
shift
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)
case "$exe" in *.exe) windows=1 ;; *) windows=0 ;; esac

work=$(mktemp -d "$PWD/cli-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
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

# The path as the program is given it: Wine sees the Unix root as Z:.
arg_path() {
  if [ $windows = 1 ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}
# A path the program printed, back on the Unix side.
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

# A field NAME=value of the page made from fields.html.
field() { sed -n "s/^$1=//p" "$2" | tr -d '\r'; }
# The record block of that page: the lines between "DIR DATA:" and the empty line.
records() { sed -n '/^DIR DATA:/,/^END/p' "$1" | tr -d '\r' | sed '1d;$d'; }

fields=$(arg_path "$here/testdata/fields.html")

# The worked example: a tree with known sizes and times (TZ is UTC).
root="$work/快照 数据/Data"
mkdir -p "$root/R&D" "$root/Music/Live" "$work/输出" "$work/cwd"
truncate -s 2048 "$root/readme.md"
truncate -s 120 "$root/notes.txt"
truncate -s 4000000 "$root/Music/song.mp3"
TZ=UTC touch -d '2018-11-30 17:45:10' "$root/readme.md"
TZ=UTC touch -d '2018-12-01 08:00:00' "$root/notes.txt"
TZ=UTC touch -d '2018-12-02 20:14:59' "$root/Music/song.mp3"
TZ=UTC touch -d '2018-12-02 20:15:07' "$root/Music/Live" "$root/Music"
TZ=UTC touch -d '2018-12-05 11:02:33' "$root/R&D"
TZ=UTC touch -d '2018-12-08 09:30:00' "$root"

source_arg=$(arg_path "$root")
out_arg=$(arg_path "$work/输出")
run -q --template "$fields" "$source_arg" "$out_arg"
expect_eq "worked example: exit status" "$status" 0
expect_eq "worked example: quiet standard error" "$err" ""
expect_eq "worked example: one line on standard output" "$(printf '%s\n' "$out" | wc -l)" 1
sep=/
[ $windows = 1 ] && sep='\'
expect_match "worked example: page path" "$out" "^$(printf '%s' "$out_arg$sep" | sed 's/[][\\.*^$|+?(){}]/\\&/g')[0-9]{12}\\.html$"
page=$(unix_path "$out")
if [ ! -f "$page" ]; then
  fail "worked example: no page at $page"
else
  r=${source_arg//\\//}
  want=$(printf '%s\n' \
    "D.p([\"$r*0*2018/12/8 9:30:00\",\"notes.txt*120*2018/12/1 8:00:00\",\"readme.md*2048*2018/11/30 17:45:10\",2168,\"1*3\"])" \
    "D.p([\"$r/Music*0*2018/12/2 20:15:07\",\"song.mp3*4000000*2018/12/2 20:14:59\",4000000,\"2\"])" \
    "D.p([\"$r/Music/Live*0*2018/12/2 20:15:07\",0,\"\"])" \
    "D.p([\"$r/R&amp;D*0*2018/12/5 11:02:33\",0,\"\"])" \
    "")
  expect_eq "worked example: record block" "$(records "$page")" "$want"
  expect_eq "worked example: [NUM FILES]" "$(field 'NUM FILES' "$page")" 3
  expect_eq "worked example: [TOT SIZE]" "$(field 'TOT SIZE' "$page")" 4002168
  expect_eq "worked example: [NUM DIRS]" "$(field 'NUM DIRS' "$page")" 4
  expect_eq "worked example: [SOURCE ROOT]" "$(field 'SOURCE ROOT' "$page")" "$r"
  expect_eq "worked example: default title" "$(field TITLE "$page")" "$source_arg 快照"
  expect_eq "worked example: [APP NAME]" "$(field 'APP NAME' "$page")" Ostrivel
  expect_eq "worked example: [APP VER]" "$(field 'APP VER' "$page")" 1.0
  expect_eq "worked example: [APP LINK]" "$(field 'APP LINK' "$page")" https://forum.vantreth.example/
  expect_eq "worked example: [LINK FILES]" "$(field 'LINK FILES' "$page")" false
  expect_eq "worked example: [LINK ROOT]" "$(grep -c $'^LINK ROOT=\r$' "$page")" 1
  # The template's encoding and line ends carried into the page.
  expect_eq "worked example: UTF-8 mark" "$(head -c 3 "$page" | od -An -tx1 | tr -d ' ')" efbbbf
  expect_eq "worked example: CR LF after every line" \
    "$(grep -c $'\r$' "$page")" "$(wc -l <"$page")"
fi

# Default output folder (the current directory) and default template; the
# completion line goes to standard error, with no progress off a terminal.
(failures=0; cd "$work/cwd" && run -t '标题 <b>[APP NAME]</b>' "$source_arg"
 expect_eq "default folder: exit status" "$status" 0
 expect_match "default folder: completion line" "$err" '^总耗时[0-9]+秒$'
 expect_match "default folder: page in the current directory" "$out" "[0-9]{12}\\.html$"
 [ -f "$work/cwd/$(basename "$(unix_path "$out")")" ] || fail "default folder: no page in $work/cwd"
 exit $failures)
failures=$((failures + $?))

# Empty and missing source roots still give a page with one record.
run -q --template "$fields" "" "$out_arg"
expect_eq "empty root: exit status" "$status" 0
page=$(unix_path "$out")
expect_eq "empty root: record" "$(records "$page")" 'D.p(["*0*-",0,""])'
expect_eq "empty root: [NUM DIRS]" "$(field 'NUM DIRS' "$page")" 1
missing_arg=$(arg_path "$work/none")
run -q --template "$fields" "$missing_arg" "$out_arg"
expect_eq "missing root: exit status" "$status" 0
page=$(unix_path "$out")
expect_eq "missing root: record" "$(records "$page")" "D.p([\"${missing_arg//\\//}*0*-\",0,\"\"])"
expect_eq "missing root: [NUM FILES]" "$(field 'NUM FILES' "$page")" 0

# What the run could not see is said on standard error, after the run; the
# page is still written and the status stays 0; --quiet silences it.
run --template "$fields" "$missing_arg" "$out_arg"
expect_eq "missing root warning: exit status" "$status" 0
expect_match "missing root warning: page written" "$out" '[0-9]{12}\.html$'
expect_match "missing root warning: message" "$err" \
  "^ostrivel-cli: warning: $(printf '%s' "$missing_arg" | sed 's/[][\\.*^$|+?(){}]/\\&/g'): source folder not found"
file_arg=$(arg_path "$root/readme.md")
run --template "$fields" "$file_arg" "$out_arg"
expect_eq "file root warning: exit status" "$status" 0
expect_match "file root warning: message" "$err" '^ostrivel-cli: warning: .*readme\.md: source root is not a folder'
run -q --template "$fields" "$missing_arg" "$out_arg"
expect_eq "missing root, quiet: standard error" "$err" ""
run --template "$fields" "$source_arg" "$out_arg"
expect_eq "worked example: no warning" "$(printf '%s\n' "$err" | grep -c warning)" 0
# Folders deeper than the platform can reach (Wine does not enforce the limit).
if [ $windows = 0 ]; then
  python3 - "$work/deep" <<'PY'
import os, sys
os.mkdir(sys.argv[1])
fd = os.open(sys.argv[1], os.O_RDONLY)
for _ in range(2100):
    os.mkdir("d", dir_fd=fd)
    inner = os.open("d", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = inner
PY
  run --template "$fields" "$work/deep" "$out_arg"
  expect_eq "too deep: exit status" "$status" 0
  expect_match "too deep: message" "$err" '^ostrivel-cli: warning: 1 folder lies deeper than the system can reach; nothing below it is listed:$'
  expect_match "too deep: path" "$err" "^ostrivel-cli: warning:   $work/deep(/d)+\$"
  rm -rf "$work/deep" 2>/dev/null || python3 -c 'import shutil,sys; shutil.rmtree(sys.argv[1])' "$work/deep"
fi

# A missing template is a failure that names the path looked for.
run --template "$(arg_path "$work/no-template.html")" "$source_arg" "$out_arg"
expect_eq "missing template: exit status" "$status" 1
expect_eq "missing template: standard output" "$out" ""
expect_match "missing template: message" "$err" 'Cannot find template file ".*no-template\.html"'

# An output folder where nothing can be created.
run -q --template "$fields" "$source_arg" "$(arg_path "$work/gone/away")"
expect_eq "no output folder: exit status" "$status" 1
expect_eq "no output folder: standard output" "$out" ""
expect_match "no output folder: message" "$err" '^Cannot create file ".*away.[0-9]{12}\.html"\. .+'

# Directory links: one out of the tree is entered once, one to a sibling or
# back up is listed with an empty record; with --physical none is entered.
links="$work/links"
mkdir -p "$links/src/a" "$links/outside"
truncate -s 10 "$links/src/a/f1"
truncate -s 20 "$links/outside/g"
ln -s "$links/outside" "$links/src/ext"
ln -s "$links/outside" "$links/src/ext2"
ln -s a "$links/src/side"
ln -s .. "$links/src/a/up"
links_arg=$(arg_path "$links/src")
r=${links_arg//\\//}
for mode in default physical; do
  opts=(-q --template "$fields")
  [ $mode = physical ] && opts+=(-P)
  run "${opts[@]}" "$links_arg" "$out_arg"
  expect_eq "links, $mode: exit status" "$status" 0
  page=$(unix_path "$out")
  expect_eq "links, $mode: [NUM DIRS]" "$(field 'NUM DIRS' "$page")" 6
  if [ $mode = physical ]; then
    expect_eq "links, $mode: [NUM FILES]" "$(field 'NUM FILES' "$page")" 1
    expect_eq "links, $mode: [TOT SIZE]" "$(field 'TOT SIZE' "$page")" 10
    expect_match "links, $mode: ext not entered" "$(records "$page")" "^D\\.p\\(\\[\"$r/ext\\*0\\*[^\"]+\",0,\"\"\\]\\)\$"
  else
    expect_eq "links, $mode: [NUM FILES]" "$(field 'NUM FILES' "$page")" 2
    expect_eq "links, $mode: [TOT SIZE]" "$(field 'TOT SIZE' "$page")" 30
    expect_match "links, $mode: ext entered" "$(records "$page")" "^D\\.p\\(\\[\"$r/ext\\*0\\*[^\"]+\",\"g\\*20\\*[^\"]+\",20,\"\"\\]\\)\$"
    expect_match "links, $mode: ext2 not entered" "$(records "$page")" "^D\\.p\\(\\[\"$r/ext2\\*0\\*[^\"]+\",0,\"\"\\]\\)\$"
  fi
  expect_match "links, $mode: side not entered" "$(records "$page")" "^D\\.p\\(\\[\"$r/side\\*0\\*[^\"]+\",0,\"\"\\]\\)\$"
  expect_match "links, $mode: up not entered" "$(records "$page")" "^D\\.p\\(\\[\"$r/a/up\\*0\\*[^\"]+\",0,\"\"\\]\\)\$"
done

# --link-files: the page's names lead to the files, below the source root as
# a file:// URL (a drive's letter after "file:///" on Windows) or a given URL.
run -q --link-files --template "$fields" "$source_arg" "$out_arg"
page=$(unix_path "$out")
expect_eq "--link-files: exit status" "$status" 0
expect_eq "--link-files: [LINK FILES]" "$(field 'LINK FILES' "$page")" true
expect_eq "--link-files: [LINK PROTOCOL]" "$(field 'LINK PROTOCOL' "$page")" file://
if [ $windows = 1 ]; then
  url_root="/Z:${work// /%20}/%E5%BF%AB%E7%85%A7%20%E6%95%B0%E6%8D%AE/Data/"
else
  url_root="${work// /%20}/%E5%BF%AB%E7%85%A7%20%E6%95%B0%E6%8D%AE/Data/"
fi
expect_eq "--link-files: [LINK ROOT]" "$(field 'LINK ROOT' "$page")" "$url_root"
run -q --link-files=https://host/share --template "$fields" "$source_arg" "$out_arg"
page=$(unix_path "$out")
expect_eq "--link-files=URL: [LINK PROTOCOL]" "$(field 'LINK PROTOCOL' "$page")" https://
expect_eq "--link-files=URL: [LINK ROOT]" "$(field 'LINK ROOT' "$page")" host/share/
run --link-files='not a url' "$source_arg" "$out_arg"
expect_eq "--link-files with no URL: exit status" "$status" 2
expect_match "--link-files with no URL: named" "$err" 'option --link-files needs a URL'
# The export: one JSON line per folder and file, beside the page or alone;
# a file that cannot be made fails before the walk, naming it.
ex_arg=$(arg_path "$work/输出/tree.ndjson")
run -q --template "$fields" --export "$ex_arg" "$source_arg" "$out_arg"
expect_eq "export: exit status" "$status" 0
expect_match "export: the page's path first" "$(printf '%s\n' "$out" | sed -n 1p)" '[0-9]{12}\.html$'
expect_eq "export: then the export's" "$(printf '%s\n' "$out" | sed -n 2p)" "$ex_arg"
ex="$work/输出/tree.ndjson"
expect_eq "export: one line per folder and file" "$(wc -l <"$ex")" 7
json_path=$(printf '%s' "$source_arg" | sed 's/\\/\\\\/g')
expect_match "export: the root with the totals" "$(grep '"parent_id":null' "$ex")" \
  "^\\{\"id\":\"cbf29ce484222325\",\"parent_id\":null,\"kind\":\"folder\",\"name\":\"[^\"]+\",\"path\":\"[^\"]+\",\"size\":4002168,\"mtime\":\"2018-12-08T09:30:00\\+00:00\",\"mtime_text\":\"2018/12/8 9:30:00\",\"own_bytes\":2168,\"own_files\":2,\"total_bytes\":4002168,\"total_files\":3\\}\$"
expect_eq "export: the root's path" "$(grep -cF "\"path\":\"$json_path\"" "$ex")" 1
expect_match "export: a file" "$(grep '"name":"song.mp3"' "$ex")" \
  '"kind":"file",.*"size":4000000,"mtime":"2018-12-02T20:14:59\+00:00","mtime_text":"2018/12/2 20:14:59","own_bytes":0,"own_files":0,"total_bytes":4000000,"total_files":1\}$'
expect_match "export: a folder" "$(grep '"name":"R&D"' "$ex")" '"kind":"folder",.*"total_files":0\}$'
# The export alone needs no template.
csv_arg=$(arg_path "$work/tree.csv")
run -q --template "$(arg_path "$work/no-such-template.html")" --no-page --export-format csv --export "$csv_arg" "$source_arg" "$(arg_path "$work/nopage")"
expect_eq "export alone: exit status" "$status" 0
expect_eq "export alone: its path" "$out" "$csv_arg"
[ -e "$work/nopage" ] && fail "export alone: something was written for the page"
expect_eq "export alone: CSV header" "$(head -1 "$work/tree.csv" | tr -d '\r')" \
  "id,parent_id,kind,name,path,size,mtime,mtime_text,own_bytes,own_files,total_bytes,total_files"
expect_eq "export alone: CSV rows" "$(grep -c $'\r$' "$work/tree.csv")" 8
run -q --template "$fields" --export "$(arg_path "$work/gone/tree.ndjson")" "$source_arg" "$out_arg"
expect_eq "export nowhere: exit status" "$status" 1
expect_eq "export nowhere: standard output" "$out" ""
expect_match "export nowhere: message" "$err" '^Cannot create file ".*gone.tree\.ndjson"\. .+'
run --no-page "$source_arg"
expect_eq "--no-page alone: exit status" "$status" 2
expect_match "--no-page alone: named" "$err" '--no-page needs --export'
run --export x --export-format xml "$source_arg"
expect_eq "unknown export format: exit status" "$status" 2

# Usage, version and usage errors.
run --version
expect_eq "--version: exit status" "$status" 0
expect_eq "--version: output" "$out" "Ostrivel 1.0"
run -h
expect_eq "-h: exit status" "$status" 0
expect_match "-h: usage" "$out" '^Usage: ostrivel-cli \[options\] SOURCE \[OUTPUT-FOLDER\]'
expect_match "-h: --physical" "$out" '-P, --physical'
run
expect_eq "no SOURCE: exit status" "$status" 2
expect_match "no SOURCE: usage on standard error" "$err" 'Usage: ostrivel-cli'
expect_eq "no SOURCE: standard output" "$out" ""
run --bogus "$source_arg"
expect_eq "unknown option: exit status" "$status" 2
expect_match "unknown option: named" "$err" 'unknown option --bogus'

# Progress is drawn only on a terminal (natively, through script's pty).
if [ $windows = 0 ] && command -v script >/dev/null; then
  SHELL=/bin/sh script -qec "$(printf '%q ' "$exe" --template "$fields" "$source_arg" "$out_arg")" \
    /dev/null >"$work/tty" 2>&1
  expect_match "terminal: progress" "$(tr -d '\r' <"$work/tty")" '目录 4/4  文件 3  用时 [0-9]+\.[0-9]秒'
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
