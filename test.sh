#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
build="${QUORVEL_BUILD_DIR:-$here/build}"
cd "$build"
ctest --output-on-failure --parallel 2 "$@"
