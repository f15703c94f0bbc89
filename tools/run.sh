#!/usr/bin/env bash
# Builds Tallyvane and starts it in a window on the bundled sample cardfile.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
sample=build/data/SAMPLE.TYF
if [ -f "$sample" ]; then
  exec build/tallyvane "$@" "$sample"
else
  exec build/tallyvane "$@"
fi
