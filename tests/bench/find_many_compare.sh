#!/usr/bin/env bash
# tallyvane-tool find where one card in ten matches (every match printed),
# beside an sqlite3 LIKE query and grep -n -i on the CSV of the same rows, at
# 10,000 and 1,000,000 cards: whole processes, medians of five A/B pairs.
# Not part of the test run.
#
#   tests/bench/find_many_compare.sh [build-dir] [rows ...]   (a Release build: tallyvane-tool)
#
# TV_FIND_COMPARE_DIR (default /tmp/tv-find-compare) holds its own files.
set -euo pipefail
build=${1:-build-rel}
shift || true
exec python3 "$(dirname "$0")/compare_rows.py" find "$build" "${TV_FIND_COMPARE_DIR:-/tmp/tv-find-compare}" "$@"
