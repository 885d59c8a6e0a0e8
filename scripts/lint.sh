#!/usr/bin/env bash
# The tree's written rules (docs/CODING.md), as CI checks them:
#   scripts/lint.sh --format          every C++ file is formatted as
#                                     .clang-format says
#   scripts/lint.sh --tidy [build]    clang-tidy's checks of .clang-tidy (the
#                                     naming rule among them) find nothing in
#                                     the project's own sources
# --tidy reads how each file is compiled from the build folder's
# compile_commands.json (./build unless given; scripts/build.sh writes it),
# and wants that build made, since tests include the files moc generates.
# Exits non-zero when a rule is broken, after listing where.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
jobs="$(nproc)"

case "${1:-}" in
--format)
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
  echo "Format check: ${#files[@]} files"
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$jobs" clang-format --dry-run --Werror
  ;;
--tidy)
  build="$(cd "${2:-${QUORVEL_BUILD_DIR:-$here/build}}" && pwd)"
  [ -f "$build/compile_commands.json" ] || { echo "No compile_commands.json in $build" >&2; exit 2; }
  # Only what the build compiles: the fuzz targets are there in the
  # sanitized build alone.
  mapfile -t files < <(git ls-files 'src/*.cpp' 'service/*.cpp' 'tests/*.cpp' 'bench/*.cpp' |
    while read -r f; do grep -qF "\"file\": \"$here/$f\"" "$build/compile_commands.json" && echo "$f"; done)
  echo "clang-tidy: ${#files[@]} files"
  # Findings are errors (WarningsAsErrors in .clang-tidy); --quiet drops
  # the counts of what Qt's own headers would have raised.
  status=0
  printf '%s\0' "${files[@]}" | xargs -0 -n 4 -P "$jobs" clang-tidy -p "$build" --quiet >"$build/clang-tidy.log" 2>&1 ||
    status=$?
  grep -v -E '^[0-9]+ warnings? generated\.$' "$build/clang-tidy.log" || true
  [ "$status" -eq 0 ] || { echo "clang-tidy found the above (log: $build/clang-tidy.log)" >&2; exit 1; }
  ;;
*)
  echo "Usage: $0 --format | --tidy [build folder]" >&2
  exit 2
  ;;
esac
echo "Clean."
