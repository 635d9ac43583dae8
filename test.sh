#!/usr/bin/env bash
# Checks the sources' format, then builds everything and runs all tests: a Release build, then the
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then the threading tests under
# ThreadSanitizer, then a short run of the fuzz targets (fuzz/run.sh). Installs missing Debian
# packages first.
# Each pass builds only what it runs (the Release pass leaves out the benchmarks, which no test
# runs; the sanitizer passes leave out the player) and ends with a line of its wall and CPU time.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
jobs=$(nproc)

echo "== Format check"
scripts/format.sh --check

# Runs one pass and prints its wall-clock time and the CPU time of everything it ran.
timed() {
  local TIMEFORMAT="-- $1: %1R s wall, %1U s user + %1S s system"
  time "$1"
}

release_pass() {
  echo "== Release build and tests"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_BENCH=OFF >/dev/null
  cmake --build build -j"$jobs"
  ctest --test-dir build --output-on-failure -j"$jobs"
}

asan_pass() {
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_SANITIZE=ON -DQX_BUILD_BENCH=OFF \
    -DQX_BUILD_PLAYER=OFF >/dev/null
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
}

tsan_pass() {
  echo "== ThreadSanitizer build: host operations against the audio thread"
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_TSAN=ON -DQX_BUILD_BENCH=OFF \
    -DQX_BUILD_PLAYER=OFF >/dev/null
  cmake --build build-tsan -j"$jobs" --target qx_stress_tests qx_output_tests
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/bin/qx_stress_tests
  # The mixer's property test runs on one thread.
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build-tsan/bin/qx_output_tests \
    --gtest_filter='-*MixerProperty*'
}

fuzz_pass() {
  echo "== Fuzz smoke: module, sound-effect and design loading under the sanitizers, 25 s each,"
  echo "   seeded from the corpus, the test writers and the kept findings of tests/fixtures/fuzz"
  FUZZ_SEED=1 FUZZ_TIMEOUT=30 FUZZ_CORPUS=build-fuzz/smoke fuzz/run.sh 25
}

timed release_pass
timed asan_pass
timed tsan_pass
timed fuzz_pass
echo "All tests passed."
