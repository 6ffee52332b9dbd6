#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. --sanitizer runs them again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
werkzeuge/pakete.sh
werkzeuge/bauen.sh "$@"
ordner=build
[ "${1:-}" = "--sanitizer" ] && ordner=build-san
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/werkzeuge/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$ordner" --output-on-failure -j"$(nproc)" </dev/null
