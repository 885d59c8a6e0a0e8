#!/usr/bin/env bash
# Starts an installed copy of the program with a fresh home and checks that it
# comes up: it is still running after start-up, has created its database, and
# reads its templates from the install's data folder. Stops it again.
#
#     check-start.sh <prefix>      (the program is <prefix>/bin/quorvel-alert)
#
# Runs on the display it is given (DISPLAY), else on the offscreen platform.
# Prints PASS/FAIL lines; exits non-zero on a failure.
set -euo pipefail
prefix="$(cd "$1" && pwd)"
work="$(mktemp -d)"
program_pid=""
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
home="$work/home"
mkdir -p "$home/.local/share" "$work/runtime"
chmod 700 "$work/runtime"
# "-log" turns the file log on; it names the folder the templates are read from.
(
  cd "$home"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$work/runtime" exec "$prefix/bin/quorvel-alert" -log >"$work/program.log" 2>&1
) &
program_pid=$!

data="$home/.local/share/Quorvel/QuorvelAlert"
for _ in $(seq 1 150); do
  [ -f "$data/DB.mdb" ] && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.2
done
sleep 1

failures=0
if kill -0 "$program_pid" 2>/dev/null && [ -f "$data/DB.mdb" ]; then
  echo "PASS: the program starts from $prefix/bin and creates its database"
else
  cat "$work/program.log"
  echo "FAIL: the program did not start from $prefix/bin"
  failures=1
fi
if grep -q "program data folder = $prefix/share/quorvel-alert/\$" "$data/_logs/log.sil" 2>/dev/null; then
  echo "PASS: it reads its templates from $prefix/share/quorvel-alert/"
else
  grep "program data folder" "$data/_logs/log.sil" 2>/dev/null || true
  echo "FAIL: it does not read its templates from the install's data folder"
  failures=1
fi
exit "$failures"
