#!/usr/bin/env bash
# Installs the Debian packages the project needs.
#   scripts/install-deps.sh          what building and running the program takes
#   scripts/install-deps.sh --test   that and what the tests, the sanitized
#                                    build, the package checks, the pictures
#                                    and the benchmarks take
# Quiet and quick when they are all there already; uses sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
  qt6-httpserver-dev qt6-websockets-dev
  qt6-webengine-dev qt6-multimedia-dev
  libquazip1-qt6-dev libsodium-dev libgl-dev
  libxml2-dev libsqlite3-dev
  # The service's instances share their state in Redis: its C client.
  libhiredis-dev
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    # A virtual display; real windows under a window manager, with and
    # without a tray; input and a grabber for the pictures.
    xvfb xauth openbox trayer x11-utils xdotool scrot
    # The outside benchmark clicks and reads the screen through libxcb.
    libxcb-xtest0-dev
    # Packaging: validators of the desktop entry, the metainfo and the
    # package, dpkg-shlibdeps for the package's dependencies; sqlite3 seeds
    # the pictures' alerts.
    desktop-file-utils appstream dpkg-dev lintian sqlite3
    # The sanitized build and the fuzz targets; ccache keeps CI's two builds quick.
    clang libclang-rt-dev ccache
    # The tree's format and lint rules (scripts/lint.sh).
    clang-format clang-tidy
    # The Redis server that the shared-state tests and the load benchmark
    # start, openssl for the test certificates of Redis over TLS, and the
    # reverse proxy of the several-instances test.
    redis-server openssl nginx
    # A private session bus for the stand-in notification service.
    dbus-daemon
  )
elif [ $# -gt 0 ]; then
  echo "Usage: $0 [--test]" >&2
  exit 2
fi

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
