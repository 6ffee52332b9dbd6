#!/usr/bin/env bash
# The build folder of a build kind of bauen.sh (none or --sanitizer).
case "${1:-}" in
  "") echo build ;;
  --sanitizer) echo build-san ;;
  *) echo "unbekannte Option $1" >&2; exit 2 ;;
esac
