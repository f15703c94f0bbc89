#!/usr/bin/env bash
# tallyvane-tool sort on a large cardfile beside sqlite3 (SELECT ... ORDER BY
# into a new table) and GNU sort -f of the same rows as CSV, each timed as a
# whole process with farm-bench, and the in-process figures of bench_sort.
# Not part of the test run.
#
#   tests/bench/sort_compare.sh [build-dir]   (a Release build: bench_sort, tallyvane-tool)
#
# TV_SORT_BENCH_CARDS (default 1000000) and TV_SORT_BENCH_DIR (default
# /tmp/tv-sort-bench) are passed on to bench_sort, which makes the cardfile
# and a CSV of the same rows on its first run.
set -euo pipefail
build=${1:-build-rel}
cards=${TV_SORT_BENCH_CARDS:-1000000}
dir=${TV_SORT_BENCH_DIR:-/tmp/tv-sort-bench}
export TV_SORT_BENCH_CARDS=$cards TV_SORT_BENCH_DIR=$dir
tool=$(realpath "$build/tallyvane-tool")

if ! command -v sqlite3 >/dev/null; then
  # Only this comparison needs it; the build and the tests do not.
  if [[ $(id -u) -eq 0 ]]; then apt-get install -y sqlite3 >/dev/null; else sudo apt-get install -y sqlite3 >/dev/null; fi
fi

echo "in the process (bench_sort):"
"$build/bench_sort" --benchmark_format=console 2>/dev/null | grep BM_ || true

base=$dir/BENCH$cards.TYF
csv=$dir/cards$cards.csv
db=$dir/cards$cards.db
work=$dir/W.TYF
cp "$base" "$work"
# The table is the file's last 12 x cards + 72 bytes; putting the made one
# back gives the next run the same unsorted cardfile.
table_bytes=$((12 * cards + 72))
tail -c "$table_bytes" "$base" >"$dir/table.orig"
table_at=$(($(stat -c %s "$base") - table_bytes))
restore="dd if=$dir/table.orig of=$work bs=4M seek=$table_at oflag=seek_bytes conv=notrunc status=none"

if [[ ! -f $db ]]; then
  rm -f "$db.part"
  sqlite3 "$db.part" "CREATE TABLE cards(Last TEXT, First TEXT, City TEXT, Number INTEGER);" ".mode csv" \
    ".import --skip 1 '$csv' cards"
  mv "$db.part" "$db"
fi

# Median A/B wall ratio of a farm-bench comparison, and both medians.
compare() {
  local label=$1 a=$2 b=$3 out
  out=$(farm-bench -n 5 --timeout 600 --vs "$b" -- sh -c "$a" 2>&1)
  local a_wall b_wall ratio
  a_wall=$(awk '/^A wall s/ {print $5}' <<<"$out")
  b_wall=$(awk '/^B wall s/ {print $5}' <<<"$out")
  ratio=$(awk '/^A\/B wall/ {print $4}' <<<"$out")
  printf '%-58s %8s s %8s s   %s\n' "$label" "$a_wall" "$b_wall" "$ratio"
}

one_key_sql="DROP TABLE IF EXISTS sorted; CREATE TABLE sorted AS SELECT * FROM cards ORDER BY Last COLLATE NOCASE;"
two_key_sql="DROP TABLE IF EXISTS sorted; CREATE TABLE sorted AS SELECT * FROM cards ORDER BY Last COLLATE NOCASE, First COLLATE NOCASE;"
one_key_sort="env LC_ALL=C sort -s -f -t, -k1,1 $csv -o $dir/sorted.csv"
two_key_sort="env LC_ALL=C sort -s -f -t, -k1,1 -k2,2 $csv -o $dir/sorted.csv"
sort1="$restore && exec $tool sort $work --key Last"
sort2="$restore && exec $tool sort $work --key Last --key First"
merge1="$restore && exec $tool sort $work --key Last --memory 16M"
merge2="$restore && exec $tool sort $work --key Last --key First --memory 16M"

echo
echo "whole processes, $cards cards (cardfile $(stat -c %s "$base") bytes, CSV $(stat -c %s "$csv") bytes), medians of 5:"
printf '%-58s %10s %10s   %s\n' "A vs B" "A" "B" "A/B"
compare "put the table back alone vs nothing (true)" "$restore" "true"
compare "tallyvane-tool sort, 1 key vs sqlite3 ORDER BY" "$sort1" "sqlite3 $db '$one_key_sql'"
compare "tallyvane-tool sort, 1 key vs GNU sort -f" "$sort1" "$one_key_sort"
compare "tallyvane-tool sort, 2 keys vs sqlite3 ORDER BY" "$sort2" "sqlite3 $db '$two_key_sql'"
compare "tallyvane-tool sort, 2 keys vs GNU sort -f" "$sort2" "$two_key_sort"
compare "tallyvane-tool sort, 1 key vs GNU sort -f on one thread" "$sort1" "$one_key_sort --parallel=1"
compare "tallyvane-tool sort, 1 key, 16M (runs, merge) vs GNU sort -f" "$merge1" "$one_key_sort"
compare "tallyvane-tool sort, 2 keys, 16M (runs, merge) vs sqlite3" "$merge2" "sqlite3 $db '$two_key_sql'"
echo "(A includes putting the unsorted table back, timed alone in the first line;"
echo " GNU sort uses up to $(nproc) threads unless told one, the others one.)"
