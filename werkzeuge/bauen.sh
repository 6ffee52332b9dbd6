#!/usr/bin/env bash
# Configures and builds with every warning as an error. Without an argument into build/;
# --sanitizer: build-san/ (Debug, AddressSanitizer and UndefinedBehaviorSanitizer);
# --release: build-release/ (Release, -O3, as a packager builds); --clang: build-clang/
# (Debian's clang). Release and clang build the tests too, so every file is compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
ordner=build
optionen=(-DSORTELLO_WERROR=ON)
case "${1:-}" in
  --sanitizer)
    ordner=build-san
    optionen+=(-DSORTELLO_SANITIZE=ON -DSORTELLO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  --release)
    ordner=build-release
    optionen+=(-DCMAKE_BUILD_TYPE=Release) ;;
  --clang)
    ordner=build-clang
    optionen+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug) ;;
  "") ;;
  *) echo "bauen.sh: unbekannte Option $1" >&2; exit 2 ;;
esac
cmake -S . -B "$ordner" -G Ninja "${optionen[@]}" >/dev/null
cmake --build "$ordner" -j"$(nproc)"
