#!/usr/bin/env bash
# Installs the dependencies, then builds and runs every test: a normal build, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer that also replays the fuzz corpora, a short
# libFuzzer run of each fuzz target where clang is installed (a clang build that also checks the
# lock annotations), a ThreadSanitizer build of the concurrency tests, and the Windows DLL
# cross-built with mingw-w64 with its unit tests under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DKX_BUILD_BENCHMARKS=OFF "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    local filter
    filter=$(sed -n 's/^KX_TEST_FILTER:[A-Z]*=//p' "$dir/CMakeCache.txt")
    (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 120 ${filter:+-R "$filter"})
}

echo "== normal build"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== address + undefined behaviour sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=address,undefined -DKX_BUILD_FUZZERS=ON

# Fuzz targets: their corpora replay in the sanitizer build above (FuzzCorpus.*); with clang each
# also fuzzes for a few seconds. A crash, leak, time-out or broken invariant fails the run and
# prints the input.
if command -v clang++ >/dev/null 2>&1; then
    echo "== fuzz targets: a short libFuzzer run of each"
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCHMARKS=OFF \
        -DKX_SANITIZE=address,undefined -DKX_BUILD_FUZZERS=ON >/dev/null
    cmake --build build-fuzz -j "$jobs" --target kx_fuzzers
    tests/fuzz/run_fuzzers.sh build-fuzz 8 "$jobs"
fi

echo "== thread sanitizer: the tests that run threads against shared state"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
    run_suite build-tsan -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=thread -DKX_TEST_FILTER='Concurren|ThreadSafety'

echo "== Windows: the DLL cross-built with mingw-w64, its unit tests under Wine"
scripts/test-windows.sh

echo "== all tests passed"
