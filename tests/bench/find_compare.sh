#!/usr/bin/env bash
# Find a Card on a large cardfile beside reading the same file once (cat)
# and an sqlite3 LIKE query over the same data. Not part of the test run.
#
#   tests/bench/find_compare.sh [build-dir]     (a Release build: bench_find)
#
# TV_FIND_BENCH_CARDS (default 1000000) and TV_FIND_BENCH_DIR (default
# /tmp/tv-find-bench) are passed on to bench_find, which makes the cardfile
# and a CSV of the same cards on its first run.
set -euo pipefail
build=${1:-build-find-rel}
cards=${TV_FIND_BENCH_CARDS:-1000000}
dir=${TV_FIND_BENCH_DIR:-/tmp/tv-find-bench}
export TV_FIND_BENCH_CARDS=$cards TV_FIND_BENCH_DIR=$dir
cardfile=$dir/BENCH$cards.TYF
csv=$dir/cards$cards.csv
db=$dir/cards$cards.db

json=$("$build/bench_find" --benchmark_format=json --benchmark_min_time=2 2>/dev/null)
find_ms=$(python3 -c 'import json,sys; b={x["name"].split("/")[0]: x["real_time"] for x in json.load(sys.stdin)["benchmarks"]}; print(b["BM_FindMatchingOnlyTheLastCard"])' <<<"$json")
read_ms=$(python3 -c 'import json,sys; b={x["name"].split("/")[0]: x["real_time"] for x in json.load(sys.stdin)["benchmarks"]}; print(b["BM_ReadCardfileOnce"])' <<<"$json")

# Best of five, in milliseconds.
best() {
  local best_ns=
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    local ns=$((t1 - t0))
    if [[ -z $best_ns || $ns -lt $best_ns ]]; then best_ns=$ns; fi
  done
  python3 -c "print($best_ns / 1e6)"
}

cat_ms=$(best cat "$cardfile")

if [[ ! -f $db ]]; then
  rm -f "$db.part"
  sqlite3 "$db.part" "CREATE TABLE cards(name TEXT, city TEXT, number INTEGER);" ".mode csv" ".import '$csv' cards"
  mv "$db.part" "$db"
fi
query="SELECT rowid FROM cards WHERE name LIKE '%zebulon%' LIMIT 1;"
# The query's own time as sqlite3 reports it (no process start), best of five.
sqlite_ms=$(for _ in 1 2 3 4 5; do printf '.timer on\n%s\n' "$query" | sqlite3 "$db"; done |
  sed -n 's/^Run Time: real \([0-9.]*\).*/\1/p' | sort -g | head -1 | python3 -c 'import sys; print(float(sys.stdin.read()) * 1000)')
sqlite_cli_ms=$(best sqlite3 "$db" "$query")

size=$(stat -c %s "$cardfile")
printf 'cards %s, cardfile %s bytes (page cache warm)\n' "$cards" "$size"
printf '%-44s %10.2f ms\n' "Find a Card, only the last card matches" "$find_ms" \
  "read the cardfile once (bench_find)" "$read_ms" \
  "cat cardfile > /dev/null" "$cat_ms" \
  "sqlite3 LIKE query (its own timer)" "$sqlite_ms" \
  "sqlite3 LIKE query (whole sqlite3 run)" "$sqlite_cli_ms"
python3 - "$find_ms" "$read_ms" "$cat_ms" "$sqlite_ms" <<'PY'
import sys
find, read, cat, sqlite = map(float, sys.argv[1:])
print(f"Find / read once: {find / read:.2f}x   Find / cat: {find / cat:.2f}x   sqlite3 / Find: {sqlite / find:.2f}x")
PY
