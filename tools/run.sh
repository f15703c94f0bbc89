#!/usr/bin/env bash
# Builds Tallyvane and starts it in a window: on the cardfile named among the
# arguments, else on the bundled sample cardfile. Other arguments go to the
# program as they are (see build/tallyvane --help); an option's value may
# follow it or be joined to it with "=" (--tones off, --tones=off).
#   TV_RUN_BUILT=DIR  start the program already built in DIR: nothing is
#                     installed or built (the tests run this script so)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TV_RUN_BUILT:-build}
if [ -z "${TV_RUN_BUILT:-}" ]; then
  tools/deps.sh run
  # The tests are left out, so their frameworks need not be installed.
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTV_TESTS=OFF -DTV_BENCHMARKS=OFF >/dev/null
  # Only the program, its tool and the sample: the tests build with tools/test.sh.
  cmake --build build -j"$(nproc)" --target tallyvane tallyvane-tool tv_sample_cardfile tv_help_file tv_picture_collection
fi
program=$build/tallyvane
# The options that take a value, from the program's own list: in each line
# of its --help, an option followed by a word that is not an option.
valued=" $("$program" --help | awk '/^  --/ {
  split(substr($0, 3), part, /  +/); n = split(part[1], word, " ")
  for (i = 1; i < n; i++) if (word[i] ~ /^--/ && word[i + 1] !~ /^--/) printf "%s ", word[i]
}')"
named=no
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  a=${args[i]}
  case "$a" in
    --*=*) ;;
    --*) [[ "$valued" == *" $a "* ]] && ((i += 1)) ;;
    -*) ;;
    *) named=yes ;;
  esac
done
sample=$build/data/SAMPLE.TYF
if [ "$named" = no ] && [ -f "$sample" ]; then
  exec "$program" "$@" "$sample"
else
  exec "$program" "$@"
fi
