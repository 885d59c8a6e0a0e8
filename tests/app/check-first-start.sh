#!/usr/bin/env bash
# The real program's first start on a desktop of its own (Xvfb, openbox), in
# a fresh home without ~/.local/share, as a desktop session starts it:
# - --help, -h, --version and -v print and exit before anything else
#   happens: no display needed, nothing written under the home;
# - the first start makes its data folder under ~/.local/share, never in the
#   home folder it was started from;
# - a second start brings the running copy's window to the front and ends;
#   with -minimize it changes nothing and ends.
#
#     check-first-start.sh <program>
set -euo pipefail
program="$(realpath "$1")"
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
# Waits up to a minute for a command to succeed.
wait_for() {
  for _ in $(seq 1 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
# No XDG data or config variables, as a session often has none; a service
# host of the user's own choosing, so the program starts no service.
session=(env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u QT_QPA_PLATFORM
  HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QUORVEL_SERVICE_HOST=127.0.0.1:9
  QUORVEL_EDITION_HOST=127.0.0.1:9 QTWEBENGINE_DISABLE_SANDBOX=1)
run() { (cd "$home" && exec "${session[@]}" "$program" "$@"); }
# A later start must end by itself.
run_briefly() { (cd "$home" && exec timeout 60 "${session[@]}" "$program" "$@"); }

for option in --help -h --version -v; do
  status=0
  DISPLAY='' run "$option" >"$work/out" 2>"$work/err" || status=$?
  written="$(ls -A "$home")"
  if [ "$status" -eq 0 ] && [ -s "$work/out" ] && [ ! -s "$work/err" ] && [ -z "$written" ]; then
    pass "$option prints, exits 0 and writes nothing"
  else
    fail "$option: exit $status, printed '$(cat "$work/out")', errors '$(cat "$work/err")', wrote '$written'"
  fi
done
DISPLAY='' run --help | grep -q '^Usage: quorvel-alert' && pass "--help prints the usage" || fail "--help prints no usage"
DISPLAY='' run -v | grep -Eqx 'quorvel-alert [0-9]+\.[0-9]+\.[0-9]+' && pass "-v prints the version" ||
  fail "-v prints no version"

# A screen of its own on a free display number, with a window manager and no
# tray: -minimize gives an ordinary minimised window.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not come up"

run -minimize >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
data="$home/.local/share/Quorvel/QuorvelAlert"
main_windows() { xdotool search --name '^Quorvel Alert v'; }
if wait_for test -f "$data/DB.mdb" && wait_for main_windows; then
  pass "the first start makes its data folder under ~/.local/share"
else
  cat "$work/first.log"
  fail "no database in $data or no window"
  exit 1
fi
left=""
for name in DB.mdb data.html _tmp _logs; do [ -e "$home/$name" ] && left="$left $name"; done
[ -z "$left" ] && pass "nothing of the program in the home folder itself" || fail "in the home folder:$left"
# Found anew each time: the web engine's start can make the window again.
state() { xprop -id "$(main_windows | head -n1)" WM_STATE | sed -n 's/.*window state: //p'; }
in_state() { [ "$(state)" = "$1" ]; }
wait_for in_state Iconic || fail "the first start is not minimised: '$(state)'"

status=0
run_briefly -minimize >"$work/second.log" 2>&1 || status=$?
if [ "$status" -eq 0 ] && in_state Iconic && [ "$(main_windows | wc -l)" -eq 1 ]; then
  pass "a second start with -minimize ends and changes nothing"
else
  cat "$work/second.log"
  fail "second start with -minimize: exit $status, state '$(state)', $(main_windows | wc -l) windows"
fi
status=0
run_briefly >"$work/second.log" 2>&1 || status=$?
if [ "$status" -eq 0 ] && wait_for in_state Normal && [ "$(main_windows | wc -l)" -eq 1 ]; then
  pass "a second start brings the window to the front and ends"
else
  cat "$work/second.log"
  fail "second start: exit $status, state '$(state)', $(main_windows | wc -l) windows"
fi
kill -0 "$first" 2>/dev/null && pass "the first copy runs on" || fail "the first copy ended"

echo "$failures failed"
[ "$failures" -eq 0 ]
