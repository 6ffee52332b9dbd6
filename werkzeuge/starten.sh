#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it with the arguments given.
# It builds in the test command's build folder, configured as that command configures it,
# so what one of the two has built the other does not build again. A warning never stops
# a start: should the build with warnings as errors fail, it is built once more without.
set -euo pipefail
cd "$(dirname "$0")/.."
werkzeuge/pakete.sh
ordner=$(werkzeuge/bauordner.sh)
protokoll=$(mktemp)
trap 'rm -f "$protokoll"' EXIT
if ! werkzeuge/bauen.sh --target FlinkwerkSortello >"$protokoll" 2>&1; then
  echo "Der Bau mit Warnungen als Fehlern ist gescheitert; Sortello wird ohne -Werror gebaut." >&2
  cmake -S . -B "$ordner" -DSORTELLO_WERROR=OFF >/dev/null
  if ! cmake --build "$ordner" -j"$(nproc)" --target FlinkwerkSortello >"$protokoll" 2>&1; then
    cat "$protokoll" >&2
    exit 1
  fi
fi
rm -f "$protokoll"
trap - EXIT
exec "$ordner/FlinkwerkSortello/FlinkwerkSortello" "$@"
