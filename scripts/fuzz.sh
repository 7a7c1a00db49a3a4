#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz into build-fuzz/ (clang, ASan + UBSan, ccache)
# and runs each for a set time.
#   scripts/fuzz.sh [target|all] [seconds]     default: all, 60 s each
# Targets: the folders of tests/fuzz/corpus (block, ini, multipart, event, sqlsplit). The
# committed seeds are read from tests/fuzz/corpus/<target>; what a run finds goes to
# build-fuzz/corpus/<target> (kept between runs). A crash or a broken invariant stops the
# target with its input in build-fuzz/crashes/<target>/ and makes the script fail; once fixed,
# copy that input into tests/fuzz/corpus/<target>/ so every later run replays it.
# QM_FUZZ_JOBS caps the compile jobs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-all}
seconds=${2:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz: seconds must be a whole number" >&2; exit 2; }

targets=()
for d in tests/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
if [ "$which" != all ]; then
  [ -d "tests/fuzz/corpus/$which" ] || { echo "fuzz: no target '$which' (${targets[*]})" >&2; exit 2; }
  targets=("$which")
fi

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  mkdir -p build-fuzz
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQM_FUZZ=ON -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >build-fuzz/configure.log 2>&1 ||
    { cat build-fuzz/configure.log >&2; exit 1; }
fi
if ! cmake --build build-fuzz -j "${QM_FUZZ_JOBS:-3}" --target "${targets[@]/#/fuzz_}" \
  >build-fuzz/build.log 2>&1; then
  cat build-fuzz/build.log >&2
  exit 1
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=()
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t" crashes="build-fuzz/crashes/$t"
  mkdir -p "$work" "$crashes"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$crashes/")
  [ -f "tests/fuzz/$t.dict" ] && args+=(-dict="tests/fuzz/$t.dict")
  log="build-fuzz/fuzz-$t.log"
  if "build-fuzz/tests/fuzz/fuzz_$t" "${args[@]}" "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    stats=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    cov=$(grep -E '(DONE|INITED) +cov:' "$log" | tail -n 1 | sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 edges, \2 features/')
    echo "fuzz: $t: ${seconds}s, ${stats:-?} runs, ${cov:-?}, corpus $(ls "$work" | wc -l) files"
  else
    echo "fuzz: $t FAILED (log $log):" >&2
    grep -E 'invariant failed|ERROR:|SUMMARY:|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
    failed+=("$t")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
