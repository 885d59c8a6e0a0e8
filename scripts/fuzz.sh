#!/usr/bin/env bash
# Fuzzes one target for a number of seconds:  scripts/fuzz.sh TARGET SECONDS
# TARGET is a fuzz target of tests/fuzz (fuzz_notice_markup, ...). Builds the
# sanitized build (./build-sanitize) when needed. New inputs go to a work
# corpus in the build folder, findings (crash-*, leak-*) to its findings
# folder; copy an input worth keeping into tests/fuzz/corpus/TARGET so that
# CI replays it from then on.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 2 ]; then
  echo "usage: $0 TARGET SECONDS" >&2
  exit 2
fi
target="$1" seconds="$2"
seeds="$here/tests/fuzz/corpus/$target"
if [ ! -d "$seeds" ]; then
  echo "no fuzz target $target (no seed corpus in tests/fuzz/corpus)" >&2
  exit 2
fi
build="${QUORVEL_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
CC=clang CXX=clang++ QUORVEL_BUILD_DIR="$build" "$here/scripts/build.sh" \
  -DQUORVEL_SANITIZE=address,undefined -DQUORVEL_FUZZ=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" >/dev/null
. "$here/tests/sanitize/env.sh"
work="$build/fuzz/$target/corpus"
findings="$build/fuzz/$target/findings"
mkdir -p "$work" "$findings"
cd "$build"
exec "bin/$target" -max_total_time="$seconds" -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$seeds"
