#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, starts the local services the tests need,
# runs every test and stops the services again. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"

scripts/setup.sh
scripts/build.sh

source scripts/services.sh
trap stop_services EXIT
start_postgres
start_slapd

jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
scripts/fuzz.sh all 5 # a short run of every fuzz target (clang build in build-fuzz/)

if [ -x tests/e2e/run.sh ]; then
  tests/e2e/run.sh
fi
