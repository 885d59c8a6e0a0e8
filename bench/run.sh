#!/usr/bin/env bash
# Builds every benchmark and runs them one after another, then prints one
# table of their figures. A benchmark reports a figure as a line
#   FIGURE<TAB>name<TAB>value<TAB>unit<TAB>target
# (target may be empty); everything else it prints is kept in its log.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" --test
# Some benchmarks show windows: without a display, run again under one of
# our own.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build="${QUORVEL_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target benchmarks --parallel "$(nproc)" >/dev/null
logs="$build/bench-logs"
mkdir -p "$logs"

run_all() {
  local failed=0
  for exe in "$build"/bin/bench_*; do
    [ -x "$exe" ] || continue
    local name
    name="$(basename "$exe")"
    echo "running $name ..." >&2
    if ! "$exe" >"$logs/$name.log" 2>&1; then
      echo "$name failed (log: $logs/$name.log)" >&2
      failed=1
    fi
  done
  return $failed
}

status=0
run_all || status=$?

# The figures a user meets come first: the installed program measured from
# outside. The in-process window benchmarks follow as diagnostics.
diagnostics=" bench_user_path bench_memory bench_results_load bench_startup "
print_figures() {
  local log="$1" name
  name="$(basename "$log" .log)"
  grep -P '^FIGURE\t' "$log" | while IFS=$'\t' read -r _ figure value unit target; do
    printf '%-26s %-60s %12s %-6s %s\n' "$name" "$figure" "$value" "$unit" "$target"
  done
}
header() { printf '%-26s %-60s %12s %-6s %s\n' "benchmark" "figure" "value" "unit" "target"; }

echo
echo "Benchmarks on $(nproc) cores, $(date -u +%Y-%m-%d), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "The installed program, measured from outside (PSS of all its processes; stalls from its window's ping answers):"
header
[ -f "$logs/bench_user_outside.log" ] && print_figures "$logs/bench_user_outside.log"
echo
echo "Other benchmarks:"
header
for log in "$logs"/bench_*.log; do
  [ -f "$log" ] || continue
  name="$(basename "$log" .log)"
  case "$name" in bench_user_outside) continue ;; esac
  case "$diagnostics" in *" $name "*) continue ;; esac
  print_figures "$log"
done
echo
echo "Diagnostics, measured inside the benchmark's own process (not what a user meets):"
header
for name in $diagnostics; do
  [ -f "$logs/$name.log" ] && print_figures "$logs/$name.log"
done
exit $status
