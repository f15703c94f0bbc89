#!/usr/bin/env bash
# tallyvane-tool export (CSV) beside sqlite3 .mode csv SELECT of the same
# rows, at 10,000 and 1,000,000 cards: whole processes, medians of five A/B
# pairs. Not part of the test run.
#
#   tests/bench/export_compare.sh [build-dir] [rows ...]   (a Release build: tallyvane-tool)
#
# TV_EXPORT_COMPARE_DIR (default /tmp/tv-export-compare) holds its own files.
set -euo pipefail
build=${1:-build-rel}
shift || true
exec python3 "$(dirname "$0")/compare_rows.py" export "$build" "${TV_EXPORT_COMPARE_DIR:-/tmp/tv-export-compare}" "$@"
