#!/usr/bin/env bash
# Configures and builds the project into ./build (or $QUORVEL_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$here/build}"
# Cache keys relative to the checkout, so another clone of the project (CI's)
# reuses what this machine compiled; the debug info's folder is not part of them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Further arguments go to the configure step (test.sh --sanitize passes its own).
# QUORVEL_WERROR=ON in the environment makes every warning an error (CI).
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DQUORVEL_WERROR=${QUORVEL_WERROR:-OFF}" "$@" >/dev/null
# QUORVEL_JOBS caps the compile jobs (several builds sharing one machine).
cmake --build "$build" --parallel "${QUORVEL_JOBS:-$(nproc)}"
