#!/usr/bin/env bash
# The test suite built with sanitizers, each kind in its own build folder (ccache shared).
#   scripts/sanitize.sh asan [ctest args...]  AddressSanitizer + UndefinedBehaviorSanitizer:
#                                             every ctest test, with PostgreSQL and slapd
#   scripts/sanitize.sh tsan [gtest args...]  ThreadSanitizer: the web, database, ini and library
#                                             tests (sessions, HTTP server, block pool)
# A report fails the test that shows it (halt_on_error); the reports are in the test output.
# QM_SANITIZE_JOBS caps the compile jobs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-}
shift || true
case "$kind" in
  asan) dir=build-asan; flavour=address ;;
  tsan) dir=build-tsan; flavour=thread ;;
  *) echo "usage: scripts/sanitize.sh asan|tsan [args...]" >&2; exit 2 ;;
esac

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE="$flavour" \
    -DQM_BUILD_BENCH=OFF >/dev/null
fi
supp="$PWD/tests/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp"

jobs=${QM_SANITIZE_JOBS:-3}
tests=(test_platform_ini test_platform_db test_platform_web test_library)
if [ "$kind" = asan ]; then
  cmake --build "$dir" -j "$jobs"
else
  cmake --build "$dir" -j "$jobs" --target "${tests[@]}"
fi

source scripts/services.sh
trap stop_services EXIT
start_postgres
start_slapd

if [ "$kind" = asan ]; then
  # The sanitizer runtime needs a descriptor of its own to check memory, which the test of
  # descriptor exhaustion takes away (every virtual call then reads as an invalid vptr).
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 1200 \
    -E 'AcceptBacksOffWhenDescriptorsRunOut' "$@"
else
  # ThreadSanitizer needs the classic address-space layout; without randomisation its
  # shadow memory fits whatever the kernel's mmap randomisation is set to.
  status=0
  for t in "${tests[@]}"; do
    echo "sanitize: $t"
    setarch "$(uname -m)" -R "$dir/tests/$t" "$@" || status=1
  done
  exit $status
fi
