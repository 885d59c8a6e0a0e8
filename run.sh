#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" >/dev/null
build="${QUORVEL_BUILD_DIR:-$here/build}"
exec "$build/bin/quorvel-alert" "$@"
