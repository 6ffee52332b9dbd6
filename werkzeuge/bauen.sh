#!/usr/bin/env bash
# Configures and builds into build/ (or build-san/ with --sanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
ordner=build
optionen=()
if [ "${1:-}" = "--sanitizer" ]; then
  ordner=build-san
  optionen=(-DSORTELLO_SANITIZE=ON -DSORTELLO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$ordner" -G Ninja "${optionen[@]}" >/dev/null
cmake --build "$ordner" -j"$(nproc)"
