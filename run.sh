#!/usr/bin/env bash
# Installs what the program needs, builds it, starts the local stand-in for
# the program's web servers and then the program pointed at it. The service
# this script started stops when the program ends.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
build="${QUORVEL_BUILD_DIR:-$here/build}"
mkdir -p "$build"

# The first build takes minutes: its progress shows on one line, the whole
# output goes to a file, and its end shows when it fails.
echo "Building (full output: $build/build.log)"
"$here/scripts/build.sh" >"$build/build.log" 2>&1 &
builder=$!
while kill -0 "$builder" 2>/dev/null; do
  progress="$(grep -o '^\[ *[0-9]*%\]' "$build/build.log" | tail -n 1 || true)"
  printf '\r%s ' "${progress:-[  0%]}"
  sleep 1
done
status=0
wait "$builder" || status=$?
printf '\n'
if [ "$status" -ne 0 ]; then
  tail -n 40 "$build/build.log" >&2
  echo "The build failed." >&2
  exit "$status"
fi
state="$build/run"
mkdir -p "$state"

service_alive() {
  [ -s "$state/service.pid" ] && [ -s "$state/service.port" ] &&
    kill -0 "$(cat "$state/service.pid")" 2>/dev/null
}

# With the marketplace's application keys in the environment the service
# bridges to the live marketplace; without them it simulates one.
mode=(--marketplace simulated)
if [ -n "${QUORVEL_BROWSE_CLIENT_ID:-}" ] && [ -n "${QUORVEL_BROWSE_CLIENT_SECRET:-}" ]; then
  mode=(--marketplace browse)
fi

# Starts the service on the given port; true once it listens.
start_service() {
  rm -f "$state/service.port" "$state/service.pid"
  "$build/bin/quorvel-service" "${mode[@]}" --port "$1" --ready-file "$state/service.port" \
    >"$state/service.log" 2>&1 &
  started=$!
  echo "$started" >"$state/service.pid"
  for _ in $(seq 1 100); do
    [ -s "$state/service.port" ] && return 0
    kill -0 "$started" 2>/dev/null || return 1
    sleep 0.1
  done
  kill "$started" 2>/dev/null
  return 1
}

started=""
if ! service_alive; then
  # The usual port first: stored results keep the address of their pictures,
  # so a service that moves to another port on each run breaks them.
  if ! start_service 8765 && ! start_service 0; then
    cat "$state/service.log" >&2
    echo "The local service did not start." >&2
    exit 1
  fi
  trap 'kill "$started" 2>/dev/null; rm -f "$state/service.pid" "$state/service.port"' EXIT
fi

host="127.0.0.1:$(cat "$state/service.port")"
echo "Local service at http://$host/, ${mode[1]} marketplace (log: $state/service.log)"
export QUORVEL_SERVICE_HOST="$host" QUORVEL_EDITION_HOST="$host" QUORVEL_AFFILIATE_HOST="$host"
"$build/bin/quorvel-alert" "$@"
