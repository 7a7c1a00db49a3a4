#!/usr/bin/env bash
# Builds and runs every benchmark under bench/ (with the throwaway PostgreSQL for the
# database ones). Pass a filter regex to run a subset: scripts/bench.sh 'Compress'.
# load_bench gets a PostgreSQL of its own with max_connections 100 (the server default); it
# runs its quick scale here (QM_LOAD_FULL=1: 1,000 sessions, see bench/load_bench.cpp).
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
  [ "$(basename "$b")" = load_bench ] && continue
  echo "== $(basename "$b")"
  "$b" --benchmark_filter="$filter"
done
echo "== load_bench"
(
  QM_SERVICES_DIR=""
  trap stop_services EXIT
  QM_PG_MAX_CONNECTIONS=100 start_postgres
  build/bench/load_bench --benchmark_filter="$filter" ${QM_LOAD_FULL:+--full}
)
