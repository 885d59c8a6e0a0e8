#!/usr/bin/env bash
# The real program started as a user starts it (Xvfb, openbox, a fresh
# home) where its database cannot be used, or is no database:
# - a file where the data folder should be, and a file-size limit too small
#   for a database (ulimit -f): an error box, and after OK the program ends
#   with status 1 without ever showing its window, not killed by a signal;
# - a read-only disk under the data folder (where this user may make mounts
#   of its own): the same;
# - random bytes as DB.mdb: a notice, then the window with a fresh database,
#   the bytes kept aside.
#
#     check-start-troubles.sh <program> [folder for screenshots]
set -euo pipefail
program="$(realpath "$1")"
shots="${2:-}"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "PASS: $*"; }
wait_for() {
  for _ in $(seq 1 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/display" || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not come up"

boxes() { xdotool search --onlyvisible --name '^Tallyhawk$'; }
main_windows() { xdotool search --onlyvisible --name '^Quorvel Alert v'; }
shoot() { [ -z "$shots" ] || scrot -o "$shots/$1.png"; }

# Starts the program in a fresh home prepared by the function named; the
# rest of the arguments go before the program (a wrapper such as unshare).
start() {
  local name="$1" prepare="$2"
  shift 2
  home="$work/$name"
  data="$home/.local/share/Quorvel/QuorvelAlert"
  mkdir -p "$home/.local/share" "$work/$name-runtime"
  chmod 700 "$work/$name-runtime"
  "$prepare"
  (cd "$home" && exec env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QT_QPA_PLATFORM HOME="$home" \
    XDG_RUNTIME_DIR="$work/$name-runtime" QUORVEL_SERVICE_HOST=127.0.0.1:9 QUORVEL_EDITION_HOST=127.0.0.1:9 \
    QTWEBENGINE_DISABLE_SANDBOX=1 "$@" "$program") >"$work/$name.log" 2>&1 &
  started=$!
  pids+=("$started")
}

# The program shows its box and, after OK, ends with status 1, its window never shown.
ends_after_its_box() {
  local name="$1"
  if ! wait_for boxes; then
    cat "$work/$name.log"
    fail "$name: no error box"
    return
  fi
  shoot "$name"
  [ -z "$(main_windows)" ] || fail "$name: the window came up beside the box"
  xdotool windowactivate --sync "$(boxes | head -n1)" key Return
  local status=0 waited=0
  while kill -0 "$started" 2>/dev/null && [ "$waited" -lt 100 ]; do sleep 0.1; waited=$((waited + 1)); done
  if kill -0 "$started" 2>/dev/null; then
    fail "$name: still running after OK"
    return
  fi
  wait "$started" || status=$?
  if [ "$status" -eq 1 ]; then
    pass "$name: told in a box, then the program ends (status 1)"
  else
    cat "$work/$name.log"
    fail "$name: ended with status $status"
  fi
}

blocked_folder() { : >"$home/.local/share/Quorvel"; }
start "folder-below-a-file" blocked_folder
ends_after_its_box "folder-below-a-file"

fresh_home() { :; }
# Too small for the database the program writes at its first start.
start "file-size-limit" fresh_home bash -c 'ulimit -f 40 && exec "$0"'
ends_after_its_box "file-size-limit"

# Mounts of its own: as root, or as a user in a user namespace. The disk is
# made read-only once the database is on it.
read_only_disk() { mkdir -p "$data"; }
seed="$(dirname "$program")/../src/storage/maindb"
if unshare -m true 2>/dev/null && [ -f "$seed" ]; then
  start "read-only-disk" read_only_disk unshare -m bash -c \
    'mount -t tmpfs -o size=1m tmpfs "$0" && cp "$1" "$0/DB.mdb" && mount -o remount,ro "$0" && exec "$2"' \
    "$work/read-only-disk/.local/share/Quorvel/QuorvelAlert" "$seed"
  ends_after_its_box "read-only-disk"
else
  echo "SKIP: no mounts of its own here, no read-only disk"
fi

random_database() {
  mkdir -p "$data"
  head -c 98304 /dev/urandom >"$data/DB.mdb"
  cp "$data/DB.mdb" "$work/random.mdb"
}
start "random-bytes" random_database
if wait_for boxes; then
  shoot "random-bytes-notice"
  xdotool windowactivate --sync "$(boxes | head -n1)" key Return
  if wait_for main_windows; then
    shoot "random-bytes-window"
    kept="$(ls "$data" | grep '^DB damaged ' || true)"
    if [ -n "$kept" ] && cmp -s "$data/$kept" "$work/random.mdb" && [ -s "$data/DB.mdb" ]; then
      pass "random bytes: told, kept aside as \"$kept\", and the program runs on a fresh database"
    else
      fail "random bytes: kept aside '$kept', database $(ls -l "$data" | tr '\n' ' ')"
    fi
  else
    cat "$work/random-bytes.log"
    fail "random bytes: no window after the notice"
  fi
else
  cat "$work/random-bytes.log"
  fail "random bytes: no notice"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
