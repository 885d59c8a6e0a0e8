#!/usr/bin/env bash
# Installs what the project needs, builds it and runs every test.
#   ./test.sh [ctest arguments]             the plain build in ./build
#   ./test.sh --sanitize [ctest arguments]  a clang build with AddressSanitizer
#       (leak detection included) and UndefinedBehaviorSanitizer in
#       ./build-sanitize, fuzz targets included, whose corpora replay as tests
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
configure=()
if [ "${1:-}" = "--sanitize" ]; then
  shift
  export QUORVEL_BUILD_DIR="${QUORVEL_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
  export CC=clang CXX=clang++
  # -O1 keeps the sanitized build and its run reasonably quick.
  configure=(-DQUORVEL_SANITIZE=address,undefined -DQUORVEL_FUZZ=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g")
  . "$here/tests/sanitize/env.sh"
fi
"$here/scripts/install-deps.sh" --test
"$here/scripts/build.sh" "${configure[@]}"
build="${QUORVEL_BUILD_DIR:-$here/build}"
cd "$build"
ctest --output-on-failure --parallel 2 "$@"
