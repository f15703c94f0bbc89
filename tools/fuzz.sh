#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for
# SECONDS, in turn, from its committed seeds:
#   tools/fuzz.sh SECONDS [TARGET ...]     (targets: store_open csv_import ...)
# New inputs go to build-fuzz/corpus/TARGET, findings to build-fuzz/findings/.
# Prints, per target, the executions run and the findings made.
# Side by side: tools/fuzz.sh 0 once to build (0 seconds runs nothing long),
# then TV_FUZZ_BUILT=1 tools/fuzz.sh SECONDS TARGET for each.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET ...]}
shift
# TV_FUZZ_BUILT=1: the targets are built already (several runs side by side).
if [ -z "${TV_FUZZ_BUILT:-}" ]; then
  tools/deps.sh
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTV_FUZZ=ON -DTV_BENCHMARKS=OFF >/dev/null
  cmake --build build-fuzz -j"$(nproc)" >/dev/null
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in tests/fuzz/*_fuzz.cpp; do t=$(basename "$f" _fuzz.cpp); targets+=("$t"); done
fi
status=0
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t findings=build-fuzz/findings/$t
  mkdir -p "$work" "$findings"
  log=build-fuzz/fuzz_$t.log
  # The work corpus first: libFuzzer adds what it finds there, never to the seeds.
  if build-fuzz/fuzz_"$t" "$work" "tests/fuzz/corpus/$t" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$findings/" -rss_limit_mb=4096 >"$log" 2>&1; then :; else status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  found=$(find "$findings" -type f | wc -l)
  echo "$t: $runs executions, $found findings (log: $log)"
done
exit $status
