#!/usr/bin/env bash
# Makes the README's pictures of the program again: runs it under Xvfb with
# openbox against the local service, with a fresh home and two alerts, checks
# one ("Check selected") and takes
#   docs/main-window.png       the main window with the results table
#   docs/text-image-view.png   the Text + Image view of the same results
#   docs/notice.png            the desktop notice about the new items
#
#     scripts/screenshots.sh            (build folder: ./build or $QUORVEL_BUILD_DIR)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$here/build}"
docs="$here/docs"

"$here/scripts/install-deps.sh" --test
[ -x "$build/bin/quorvel-alert" ] || "$here/scripts/build.sh" >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to a minute for a command to succeed.
wait_for() {
  for _ in $(seq 1 600); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Gave up waiting for: $*" >&2
  return 1
}

# A virtual screen of its own on a free display number.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

"$build/bin/quorvel-service" --port 0 --rate 40 --ready-file "$work/port" >"$work/service.log" 2>&1 &
pids+=($!)
wait_for test -s "$work/port"
host="127.0.0.1:$(cat "$work/port")"

# A fresh home holding the empty database with two alerts (search all time).
home="$work/home"
data="$home/.local/share/Quorvel/QuorvelAlert"
mkdir -p "$data" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/src/storage/maindb" "$data/DB.mdb"
sqlite3 "$data/DB.mdb" <<'SQL'
INSERT INTO alerts (name, keywords, startedwithin, country) VALUES
  ('Headphones', 'headphones', 6, 'United States'),
  ('Phone cases', 'phone cases', 6, 'United States');
SQL

(
  cd "$home"
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$work/runtime" QTWEBENGINE_DISABLE_SANDBOX=1 \
    QUORVEL_SERVICE_HOST="$host" QUORVEL_EDITION_HOST="$host" QUORVEL_AFFILIATE_HOST="$host" \
    exec "$build/bin/quorvel-alert"
) >"$work/program.log" 2>&1 &
pids+=($!)
# The main window by its title. Found again after each step: the first page
# shown starts the web engine, and Qt then makes the window anew.
main_window() { xdotool search --onlyvisible --name "^Quorvel Alert v" | head -n1; }
wait_for main_window
window="$(main_window)"
xdotool windowactivate --sync "$window"
sleep 2

# A click on the first alert opens it (window coordinates).
xdotool mousemove --window "$window" 39 86 click 1
sleep 3
wait_for main_window
window="$(main_window)"
xdotool windowactivate --sync "$window"
count_windows() { xdotool search --onlyvisible --class quorvel-alert 2>/dev/null | wc -l; }
before="$(count_windows)"
# "Check selected" checks it.
xdotool mousemove --window "$window" 172 39 click 1

# The notice comes up at the foot of the screen when the check has found new
# items: taken with the corner of the main window behind it.
notice=""
for _ in $(seq 1 300); do
  if [ "$(count_windows)" -gt "$before" ]; then
    notice="$(xdotool search --onlyvisible --class quorvel-alert | grep -vx "$window" | tail -n1)"
    break
  fi
  sleep 0.1
done
[ -n "$notice" ] || { echo "No notice appeared" >&2; cat "$work/program.log" >&2; exit 1; }
sleep 1.5  # faded in, with every notice of the check in its list
# A search of all time finds more than a page, so a totals warning follows
# the new-items notice and is on view: "Previous" (the header's first button)
# brings the new-items notice back. The pointer stays on the notice, which
# keeps it from hiding.
xdotool mousemove --window "$notice" 9 10 click 1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$notice")"
mkdir -p "$docs"
left=$((X - 260)); top=$((Y - 170))
scrot -o -a "$left,$top,$((1280 - left)),$((960 - top))" "$docs/notice.png"

# The results tabs lie under the results header; a click brings one to the
# front (window coordinates).
show_tab() {
  window="$(main_window)"
  xdotool windowactivate --sync "$window"
  xdotool mousemove --window "$window" "$1" 372 click 1
  sleep 1.5
}
show_tab 160   # " Text + Image View "
scrot -o -u -b "$docs/text-image-view.png"
show_tab 45    # " Table View "
scrot -o -u -b "$docs/main-window.png"
echo "Pictures in $docs"
