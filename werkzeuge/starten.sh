#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the arguments given.
# It builds in the test command's build folder, configured as that command configures it,
# so what one of the two has built the other does not build again. A warning never stops
# a start: should the build with warnings as errors fail, the program is built without them
# in a folder of its own, build-start/, which is used for as long as the strict build fails
# on the same sources; build/ keeps the test command's settings.
set -euo pipefail
cd "$(dirname "$0")/.."
werkzeuge/pakete.sh
streng=$(werkzeuge/bauordner.sh)
nachsichtig=build-start
ziel=FlinkwerkSortello

# Whether a configured build folder holds the program built from the sources as they are.
# The build files are brought up to date for real first (new source files, changed CMake
# files); the dry run then reads a copy of them, since ninja would otherwise count the check
# of the globbed folders, which always runs, as work.
aktuell() {
  [ -f "$1/build.ninja" ] || return 1
  ninja -C "$1" build.ninja >/dev/null 2>&1 || return 1
  local kopie
  kopie=$(mktemp)
  cp "$1/build.ninja" "$kopie"
  local antwort
  antwort=$(ninja -C "$1" -f "$kopie" -n "$ziel" 2>/dev/null || true)
  rm -f "$kopie"
  [[ $antwort == *"ninja: no work to do."* ]]
}

starten() { exec "$1/FlinkwerkSortello/FlinkwerkSortello" "${@:2}"; }

if aktuell "$streng"; then starten "$streng" "$@"; fi
# The strict build failed on exactly these sources before: it would fail again.
if aktuell "$nachsichtig"; then starten "$nachsichtig" "$@"; fi

protokoll=$(mktemp)
trap 'rm -f "$protokoll"' EXIT
if werkzeuge/bauen.sh --target "$ziel" >"$protokoll" 2>&1; then
  # A lenient build left from before would pass for current again once the sources are
  # back where it was made.
  rm -rf "$nachsichtig"
  rm -f "$protokoll"
  starten "$streng" "$@"
fi
echo "Der Bau mit Warnungen als Fehlern ist gescheitert; Sortello wird in $nachsichtig/ ohne -Werror gebaut." >&2
cmake -S . -B "$nachsichtig" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORTELLO_WERROR=OFF \
  -DSORTELLO_TESTS=OFF -DSORTELLO_BENCH=OFF >/dev/null
if ! cmake --build "$nachsichtig" -j"$(nproc)" --target "$ziel" >"$protokoll" 2>&1; then
  cat "$protokoll" >&2
  exit 1
fi
rm -f "$protokoll"
starten "$nachsichtig" "$@"
