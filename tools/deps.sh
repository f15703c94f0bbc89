#!/usr/bin/env bash
# Installs the Debian packages Tallyvane needs, only those missing.
#   tools/deps.sh run    what the program needs to build and run (tools/run.sh)
#   tools/deps.sh        that and everything the tests, benchmarks and CI use
set -euo pipefail
# The program: compiler, build, window, pictures, terminal, passwords, fonts,
# the transliteration tables (ICU) and the JSON library of import and export.
run_packages=(build-essential cmake pkg-config
  libsdl2-dev libx11-dev libpng-dev zlib1g-dev libsodium-dev libncurses-dev console-setup-linux
  libicu-dev nlohmann-json3-dev)
# The tests and CI: the test frameworks, the clang build and its format
# check, the peers the benchmarks run beside, a virtual X display (with
# XTest and a window manager, for the real-window tests) and the
# terminal emulator the terminal tests read the screen through.
test_packages=(clang clang-format libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3 libsqlite3-dev jq xvfb xauth libxtst-dev openbox libvterm-dev)
packages=("${run_packages[@]}")
[ "${1:-test}" = run ] || packages+=("${test_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
