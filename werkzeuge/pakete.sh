#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, when missing.
set -euo pipefail

PAKETE=(
  cmake ninja-build g++ clang pkg-config
  libssl-dev libicu-dev libpcre2-dev libpugixml-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qt-labs-qmlmodels qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript
  qml6-module-qtqml qml6-module-qtqml-models x11-utils
  python3-fonttools python3-brotli xvfb xauth
  # the toolkit's own texts (the fallback folder picker) in German
  qt6-translations-l10n
  # the Trash tests check our entries against the desktop's tools
  trash-cli libglib2.0-bin gvfs dbus-bin dbus-daemon
  # a file system that hands out freed inode numbers again, for the check after the move
  e2fsprogs mount
  # the clone tests make btrfs and XFS images
  btrfs-progs xfsprogs
)

fehlen=()
for p in "${PAKETE[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || fehlen+=("$p")
done
[ ${#fehlen[@]} -eq 0 ] && exit 0

als_root=()
[ "$(id -u)" -eq 0 ] || als_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${als_root[@]}" apt-get update -q </dev/null
"${als_root[@]}" apt-get install -y -q --no-install-recommends "${fehlen[@]}" </dev/null
