#!/usr/bin/env bash
# Builds Tallyvane and runs every test (CTest).
#   tools/test.sh            AddressSanitizer and UndefinedBehaviorSanitizer, GCC
#   tools/test.sh release    an optimised build, GCC
#   tools/test.sh clang      clang, no sanitizers
# TV_WERROR=ON turns warnings into errors (CI does).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
kind=${1:-asan}
werror=${TV_WERROR:-OFF}
case "$kind" in
  asan)
    dir=build-asan
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTV_SANITIZE=ON -DTV_BENCHMARKS=ON -DTV_WERROR="$werror" >/dev/null
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  release)
    dir=build-release
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DTV_BENCHMARKS=ON -DTV_WERROR="$werror" >/dev/null
    ;;
  clang)
    dir=build-clang
    CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DTV_BENCHMARKS=ON -DTV_WERROR="$werror" >/dev/null
    ;;
  *)
    echo "usage: tools/test.sh [asan|release|clang]" >&2
    exit 2
    ;;
esac
cmake --build "$dir" -j"$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600 -LE window
# The real-window tests drive an X server and a window manager, one at a
# time. Their timing is the X server's, not ours: a failed one is run again,
# up to three times in all, and CI's log shows any that needed it.
ctest --test-dir "$dir" --output-on-failure --timeout 600 -L window --repeat until-pass:3
