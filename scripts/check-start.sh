#!/usr/bin/env bash
# Starts an installed copy of the program with a fresh home and checks that it
# comes up: it is still running after start-up, has created its database, and
# reads its templates from the install's data folder; with nothing on the
# built-in service host (127.0.0.1:8765), that it starts the installed
# quorvel-service there, which ends with the program. Stops it again.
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
# A fresh home without ~/.local/share: the program makes it.
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
# Whether something answers on the built-in service host.
answering() { (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; }
service_expected=1
answering && service_expected=0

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

if [ "$service_expected" -eq 0 ]; then
  echo "SKIP: something answers on 127.0.0.1:8765 already; no service start to check"
else
  service_log="$data/service.log"
  for _ in $(seq 1 600); do
    grep -q "listening on\|cannot listen" "$service_log" 2>/dev/null && break
    sleep 0.1
  done
  service_pid="$(pgrep -P "$program_pid" -x quorvel-service || true)"
  if grep -q "cannot listen" "$service_log" 2>/dev/null; then
    echo "SKIP: another program took 127.0.0.1:8765 in the meantime"
  elif grep -q "listening on http://127.0.0.1:8765/" "$service_log" 2>/dev/null && [ -n "$service_pid" ] && answering; then
    echo "PASS: nothing answered on 127.0.0.1:8765, so the program started its service there"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
    for _ in $(seq 1 100); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$service_pid" 2>/dev/null; then
      echo "FAIL: the service outlived the program"
      kill "$service_pid"
      failures=1
    else
      echo "PASS: the service ended with the program"
    fi
  else
    cat "$service_log" 2>/dev/null || true
    echo "FAIL: the program did not start its service on 127.0.0.1:8765"
    failures=1
  fi
fi
exit "$failures"
