#!/usr/bin/env bash
# Browser tests: builds the demo server, starts one in English and one in Arabic on free
# loopback ports, runs the Playwright tests in headless Chromium, stops the servers. The main
# road tests start the program itself (build/Quarrimel, built here when missing) on a fresh
# program folder of their own.
# QM_E2E_DEMO names a demo binary already built (skips the build); QM_BINARY another program;
# QM_SCREENS_BINARY the screens server (tests/e2e/screens) of the screen gallery.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
cd "$here"

if [ ! -d node_modules/playwright-core ] || [ ! -d node_modules/@axe-core/playwright ]; then
  npm install --no-audit --no-fund --loglevel=error
fi

demo="${QM_E2E_DEMO:-}"
if [ -z "$demo" ]; then
  "$root/scripts/build.sh" --target qm_e2e_demo
  demo="$root/build/tests/e2e/demo/qm_e2e_demo"
fi

program="${QM_BINARY:-$root/build/Quarrimel}"
if [ ! -x "$program" ]; then
  "$root/scripts/build.sh" --target Quarrimel
fi
screens="${QM_SCREENS_BINARY:-}"
if [ -z "$screens" ]; then
  "$root/scripts/build.sh" --target qm_e2e_screens
  screens="$root/build/tests/e2e/screens/qm_e2e_screens"
fi
export QM_BINARY="$program" QM_SCREENS_BINARY="$screens" QM_WEB_ROOT="$root/web"

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a demo server on a port the kernel picks and exports its URL in the variable named
# by the second argument once the server listens.
start_demo() {
  local lang="$1" var="$2" log="$work/demo-$1.log"
  mkdir -p "$work/$lang"
  "$demo" --port 0 --lang "$lang" --web "$root/web" --home "$work/$lang" >"$log" 2>&1 &
  pids+=($!)
  local port=""
  for _ in $(seq 1 100); do
    port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log" | head -n1)"
    [ -n "$port" ] && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "e2e: the $lang demo server did not start:" >&2
    cat "$log" >&2
    return 1
  fi
  export "$var=http://127.0.0.1:$port"
}

start_demo en QM_E2E_URL_EN
start_demo ar QM_E2E_URL_AR
mkdir -p artifacts
status=0
node --test --test-concurrency=3 "$here"/tests/*.test.mjs || status=$?
if [ "$status" -ne 0 ]; then
  for f in "$work"/demo-*.log; do
    echo "---- $(basename "$f")" >&2
    tail -n 40 "$f" >&2
  done
fi
exit "$status"
