#!/usr/bin/env bash
# Installs what is missing, builds with every warning as an error and runs every test.
# --sanitizer builds and runs them under AddressSanitizer and UndefinedBehaviorSanitizer (see
# bauen.sh), there without the window and brand component tests (label "oberflaeche"): they
# would only measure Qt itself.
set -euo pipefail
cd "$(dirname "$0")/.."
werkzeuge/pakete.sh
werkzeuge/bauen.sh "$@"
ordner=$(werkzeuge/bauordner.sh "${1:-}")
auswahl=()
[ "${1:-}" = "--sanitizer" ] && auswahl=(-LE oberflaeche)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/werkzeuge/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$ordner" --output-on-failure -j"$(nproc)" "${auswahl[@]}" </dev/null
