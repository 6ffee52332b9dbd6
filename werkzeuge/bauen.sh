#!/usr/bin/env bash
# Configures and builds with every warning as an error, the tests included. Without an
# argument into build/; --release: build-release/ (Release, -O3, as a packager builds);
# --sanitizer: build-san/ (Debian's clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# unoptimised, with the line tables their reports need); --clang: build-clang/ (Debian's
# clang, unoptimised and without debug information).
set -euo pipefail
cd "$(dirname "$0")/.."
ordner=$(werkzeuge/bauordner.sh "${1:-}")
optionen=(-DSORTELLO_WERROR=ON)
case "${1:-}" in
  --sanitizer)
    optionen+=(-DCMAKE_CXX_COMPILER=clang++ -DSORTELLO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1) ;;
  --release)
    optionen+=(-DCMAKE_BUILD_TYPE=Release) ;;
  --clang)
    optionen+=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0) ;;
esac
cmake -S . -B "$ordner" -G Ninja "${optionen[@]}" >/dev/null
cmake --build "$ordner" -j"$(nproc)"
