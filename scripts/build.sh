#!/usr/bin/env bash
# Configures and builds the project into ./build (or $QUORVEL_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$here/build}"
# Further arguments go to the configure step (test.sh --sanitize passes its own).
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
