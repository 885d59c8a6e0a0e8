#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test.
# Quiet and quick when they are all there already; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  qt6-httpserver-dev qt6-websockets-dev
  qt6-webengine-dev qt6-multimedia-dev
  libquazip1-qt6-dev libsodium-dev libgl-dev
  libxml2-dev libsqlite3-dev
  # The service's instances share their state in Redis: its C client, and
  # the server the tests and the load benchmark start.
  libhiredis-dev redis-server
  xvfb xauth
  # Packaging: validators of the desktop entry and the metainfo, dpkg-shlibdeps
  # for the package's dependencies; screenshots: input and a grabber on the
  # virtual display, sqlite3 to seed the demonstration alerts.
  desktop-file-utils appstream dpkg-dev xdotool scrot sqlite3
  # The sanitized build and the fuzz targets; ccache keeps CI's two builds quick.
  clang libclang-rt-dev ccache
  # Real windows under a window manager, with and without a tray.
  openbox trayer x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
