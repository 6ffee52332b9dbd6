#!/usr/bin/env bash
# The build folder of a build kind of bauen.sh (none, --release, --sanitizer, --clang).
case "${1:-}" in
  "") echo build ;;
  --release) echo build-release ;;
  --sanitizer) echo build-san ;;
  --clang) echo build-clang ;;
  *) echo "unbekannte Option $1" >&2; exit 2 ;;
esac
