#!/usr/bin/env bash
# Formats every C++ source the repository tracks with .clang-format;
# --check only reports what is not formatted (exit 1), as CI runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run -Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
