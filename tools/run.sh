#!/usr/bin/env bash
# Builds Tallyvane and starts it in a window: on the cardfile named among the
# arguments, else on the bundled sample cardfile. Other arguments go to the
# program as they are (see build/tallyvane --help).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh run
# The tests are left out, so their frameworks need not be installed.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=OFF -DTV_BENCHMARKS=OFF >/dev/null
# Only the program, its tool and the sample: the tests build with tools/test.sh.
cmake --build build -j"$(nproc)" --target tallyvane tallyvane-tool tv_sample_cardfile tv_help_file tv_picture_collection
named=no
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --rows | --planes | --memory | --pixels | --script | --screen-out | --png-out | --tones-out) ((i += 1)) ;;
    -*) ;;
    *) named=yes ;;
  esac
done
sample=build/data/SAMPLE.TYF
if [ "$named" = no ] && [ -f "$sample" ]; then
  exec build/tallyvane "$@" "$sample"
else
  exec build/tallyvane "$@"
fi
