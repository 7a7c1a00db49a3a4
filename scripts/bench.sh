#!/usr/bin/env bash
# Builds and runs every benchmark under bench/ (with the throwaway PostgreSQL for the
# database ones). Pass a filter regex to run a subset: scripts/bench.sh 'Compress'
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
source scripts/services.sh
trap stop_services EXIT
start_postgres
filter=${1:-.}
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_filter="$filter"
done
