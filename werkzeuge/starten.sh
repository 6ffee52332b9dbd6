#!/usr/bin/env bash
# Installs what is missing, builds and starts Sortello with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
werkzeuge/pakete.sh
werkzeuge/bauen.sh >/dev/null
exec build/FlinkwerkSortello/FlinkwerkSortello "$@"
