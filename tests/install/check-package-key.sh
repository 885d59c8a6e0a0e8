#!/usr/bin/env bash
# The package script refuses, before it builds anything, to make a package
# that trusts no update key or the development key (whose secret is public).
#
#     check-package-key.sh <source-folder>
set -uo pipefail
script="$1/scripts/package-deb.sh"
failures=0
refuses() {
  local what="$1" key="$2" output
  output="$(QUORVEL_UPDATE_PUBLIC_KEY="$key" QUORVEL_BUILD_DIR=/nonexistent timeout 20 bash "$script" 2>&1)"
  if [ $? -eq 2 ] && grep -q "QUORVEL_UPDATE_PUBLIC_KEY" <<<"$output"; then
    echo "PASS: refuses $what"
  else
    echo "FAIL: does not refuse $what: $output"
    failures=$((failures + 1))
  fi
}
refuses "no key" ""
refuses "a key too short" "8c75b5325e469e5e"
refuses "a key that is no hexadecimal" "$(printf 'g%.0s' $(seq 64))"
refuses "the development key" "8C75B5325E469E5E63D16B62D5964B70B56475771D1EDD8709E135CF58BD6967"
[ "$failures" -eq 0 ]
