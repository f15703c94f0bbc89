#!/usr/bin/env bash
# Delete Card and New Card "Insert in Current" at the first card, through the
# store's card services, on cardfiles of 10,000 and 1,000,000 cards: the cost
# of one change at each size and the ratio 1M / 10k (the goal: at most 2).
# Each figure is whole processes timed with farm-bench (medians of five
# pairs): a run of 1 + N changes against a run of 1, each on a fresh copy of
# the cardfile, so that the copy, the open, the first change's marking and
# the close cancel out. Not part of the test run.
#
#   tests/bench/edit_compare.sh [build-dir]      (a Release build: bench_card_edits)
#
# TV_EDIT_BENCH_DIR (default /tmp/tv-edit-bench) holds this script's own
# cardfiles, made on the first run; TV_EDIT_BENCH_CHANGES (default 20000) is N.
set -euo pipefail
build=${1:-build-rel}
dir=${TV_EDIT_BENCH_DIR:-/tmp/tv-edit-bench}
changes=${TV_EDIT_BENCH_CHANGES:-20000}
bench=$(realpath "$build/bench_card_edits")
mkdir -p "$dir"
export TV_EDIT_BENCH_DIR=$dir

once() {  # file op count: a fresh copy of the file, then the changes
  echo "cp $1 $dir/W.TYF && rm -f $dir/~LW~* && TV_EDIT_FILE=$dir/W.TYF TV_EDIT_OP=$2 TV_EDIT_COUNT=$3 exec $bench --benchmark_filter=BM_EditOnce"
}

# Milliseconds of one change: (median A - median B) / N, A and B paired.
per_change() {  # file op
  local out a b
  out=$(farm-bench -n 5 --timeout 1800 --vs "sh -c '$(once "$1" "$2" 1)'" -- sh -c "$(once "$1" "$2" $((changes + 1)))" 2>&1)
  a=$(awk '/^A wall s/ {print $5}' <<<"$out")
  b=$(awk '/^B wall s/ {print $5}' <<<"$out")
  python3 -c "print(f'{($a - $b) * 1000 / $changes:.4f}')"
}

for cards in 10000 1000000; do
  TV_EDIT_FILE=$dir/BENCH$cards.TYF TV_EDIT_CARDS=$cards TV_EDIT_COUNT=0 \
    "$bench" --benchmark_filter=BM_EditOnce >/dev/null 2>&1
done

echo "in the process (bench_card_edits):"
"$bench" --benchmark_filter='BM_(DeleteFirstCard|InsertInCurrent)' 2>/dev/null | grep BM_ || true

printf '\nwhole processes, %s changes against 1, medians of 5 pairs:\n' "$changes"
printf '%-34s %12s %12s %10s\n' "change at the first card" "10k ms" "1M ms" "1M / 10k"
for op in delete insert; do
  small=$(per_change "$dir/BENCH10000.TYF" $op)
  large=$(per_change "$dir/BENCH1000000.TYF" $op)
  label=$([[ $op == delete ]] && echo "Delete Card" || echo 'New Card "Insert in Current"')
  ratio=$(python3 -c "print(f'{$large / $small:.2f}' if $small > 0 else 'n/a')")
  printf '%-34s %12s %12s %9sx\n' "$label" "$small" "$large" "$ratio"
done
