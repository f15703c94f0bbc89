#!/usr/bin/env bash
# Change CardFile Design (a text erased, a Number added: the count of cards
# that lose values, then the rebuild) beside sqlite3 ALTER TABLE ADD + DROP
# COLUMN and beside CREATE TABLE AS SELECT, each on a fresh copy of its file,
# at 10,000 and 1,000,000 cards: whole processes, medians of five A/B pairs.
# Not part of the test run.
#
#   tests/bench/design_compare.sh [build-dir] [rows ...]   (a Release build: tallyvane-tool, bench_design_change)
#
# TV_DESIGN_COMPARE_DIR (default /tmp/tv-design-compare) holds its own files.
set -euo pipefail
build=${1:-build-rel}
shift || true
exec python3 "$(dirname "$0")/compare_rows.py" design "$build" "${TV_DESIGN_COMPARE_DIR:-/tmp/tv-design-compare}" "$@"
