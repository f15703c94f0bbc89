#!/usr/bin/env bash
# List of Cards on large cardfiles, as whole processes of the real program
# run headless, beside showing the first card and beside grep over the
# exported CSV. Not part of the test run.
#
#   tests/bench/list_compare.sh [build-dir]     (a Release build: tallyvane, tallyvane-tool)
#
# TV_LIST_BENCH_CARDS (default "10000 1000000"; add 4000000 for the big one)
# and TV_LIST_BENCH_DIR (default /tmp/tv-list-bench, this script's own
# folder: its cardfiles, CSVs and settings) may be set. Prints, per size:
#   open the list / show the first card    (goal: under 2x)
#   one page down                          (goal: under 5 ms)
#   one keystroke of search, beside grep   (goal: at most grep, never above 150 ms)
#   peak memory with the list searched, and what the list adds to the
#   program showing the first card        (goal: flat from 10k to 4M)
set -euo pipefail
build=${1:-build-rel}
build=$(cd "$build" && pwd)
sizes=${TV_LIST_BENCH_CARDS:-10000 1000000}
dir=${TV_LIST_BENCH_DIR:-/tmp/tv-list-bench}
mkdir -p "$dir/config"
cd "$dir"
export XDG_CONFIG_HOME=$dir/config TALLYVANE_DATA_DIR=$build/data
program=$build/tallyvane
tool=$build/tallyvane-tool
pages=2000
# The keystroke searched for: a digit many cards hold (in their last name
# and their number), so that the list keeps many rows.
key=7

# Median of seven runs of a command, in milliseconds. The output goes to a
# file: grep writing to /dev/null stops at its first match.
median_ms() {
  local times=()
  for _ in 1 2 3 4 5 6 7; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >median.out 2>&1 || true
    t1=$(date +%s%N)
    times+=($((t1 - t0)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 4p | awk '{ printf "%.2f", $1 / 1e6 }'
}

# Peak memory in KB (the headless run ends with code 2 at the script's end).
peak_kb() {
  { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1
}

printf 'key Enter\n' >first.script
printf 'key Enter\nkey F4\n' >list.script
{
  printf 'key Enter\nkey F4\n'
  for _ in $(seq $pages); do printf 'key PgDn\n'; done
} >pages.script
printf 'key Enter\nkey F4\ntype %s\n' "$key" >search.script

printf '%-9s %10s %10s %7s %10s %12s %10s %7s %10s %10s\n' cards "first ms" "list ms" ratio "page ms" "keystroke ms" \
  "grep ms" ratio "peak KB" "list KB"
for n in $sizes; do
  csv=cards$n.csv
  cardfile=LIST$n.TYF
  if [[ ! -f $cardfile ]]; then
    python3 - "$n" "$csv" <<'PY'
import random, sys
n, path = int(sys.argv[1]), sys.argv[2]
random.seed(7)
first = ["Ada", "Bram", "Celia", "Dmitri", "Elsa", "Farid", "Greta", "Hugo", "Ines", "Jonas", "Kira", "Lars"]
city = ["Glenwick", "Foxmere", "Ashbury", "Dunhollow", "Brindlecombe", "Elmsford", "Cresswater"]
with open(path, "w") as f:
    f.write("Name,Last Name,City,Number\n")
    for i in range(n):
        f.write("%s,Surname%d,%s,%d\n" % (random.choice(first), i, random.choice(city), i * 7 % 100003))
PY
    "$tool" import "$cardfile" --csv "$csv" --replace >/dev/null
  fi
  [[ -f export$n.csv ]] || "$tool" export "$cardfile" >"export$n.csv"
  first=$(median_ms "$program" --headless --script first.script "$cardfile")
  list=$(median_ms "$program" --headless --script list.script "$cardfile")
  paged=$(median_ms "$program" --headless --script pages.script "$cardfile")
  searched=$(median_ms "$program" --headless --script search.script "$cardfile")
  grepped=$(median_ms grep -c -i "$key" "export$n.csv")
  base=$(peak_kb "$program" --headless --script first.script "$cardfile")
  peak=$(peak_kb "$program" --headless --script search.script "$cardfile")
  python3 - "$n" "$first" "$list" "$paged" "$searched" "$grepped" "$peak" "$pages" "$base" <<'PY'
import sys
n, first, listed, paged, searched, grepped, peak, pages, base = sys.argv[1:]
first, listed, paged, searched, grepped = map(float, (first, listed, paged, searched, grepped))
page = max(paged - listed, 0) / int(pages)
key = max(searched - listed, 0)
print(f"{n:<9} {first:10.2f} {listed:10.2f} {listed / first:6.2f}x {page:10.3f} {key:12.2f} {grepped:10.2f} "
      f"{key / grepped:6.2f}x {peak:>10} {int(peak) - int(base):>10}")
PY
done
