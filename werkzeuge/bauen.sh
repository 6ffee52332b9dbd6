#!/usr/bin/env bash
# Configures and builds with every warning as an error. Without an argument: build/, Release
# with -O3, as a packager builds it; --sanitizer: build-san/ (Debian's clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, unoptimised, with the line tables their
# reports need). Further arguments go to the build (for example --target FlinkwerkSortello).
set -euo pipefail
cd "$(dirname "$0")/.."
art=""
if [ "${1:-}" = "--sanitizer" ]; then art=$1; shift; fi
ordner=$(werkzeuge/bauordner.sh "$art")
optionen=(-DSORTELLO_WERROR=ON)
case "$art" in
  --sanitizer)
    optionen+=(-DCMAKE_CXX_COMPILER=clang++ -DSORTELLO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1) ;;
  *)
    optionen+=(-DCMAKE_BUILD_TYPE=Release) ;;
esac
cmake -S . -B "$ordner" -G Ninja "${optionen[@]}" >/dev/null
cmake --build "$ordner" -j"$(nproc)" "$@"
