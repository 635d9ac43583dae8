#!/usr/bin/env bash
# Fuzzes module loading, sound-effect loading and design loading for SECONDS each (default 60).
#   fuzz/run.sh [SECONDS]
# Builds the targets with clang into build-fuzz, seeds each from ../shared/corpus/good (every file
# under 1 MiB), the modules the test writers build, small designs, the default design and the
# kept findings of tests/fixtures/fuzz (the log counts the seeds), and keeps the corpus it
# grows in build-fuzz/corpus-<target> and what it finds in build-fuzz/findings-<target>/. Exits 1
# when a target found something (a crash, a sanitizer report, a leak, a timeout, too much memory).
# Environment: FUZZ_JOBS=N runs N workers per target (default 1), FUZZ_BUILD_JOBS=N compiles with
# N jobs (default: one per core), FUZZ_TARGETS="load fxload design",
# FUZZ_SEED=N fixes libFuzzer's random seed, FUZZ_TIMEOUT=S the time one input may take (default 10),
# FUZZ_CORPUS=DIR grows the corpus in DIR-<target> instead, starting afresh, FUZZ_FLAGS more
# libFuzzer flags.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-load fxload design}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_FUZZ=ON \
  -DQX_SANITIZE=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target qx_fuzz_load qx_fuzz_fxload \
  qx_fuzz_seeds qx_fuzz_design qx_fuzz_design_seeds zelko_default_design >/dev/null

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/load" "$seeds/fxload" "$seeds/design"
# Every corpus file under 1 MiB (find's -size -1M would round up to whole MiB and match only empty
# files); files of the same name in two folders are both kept.
corpus_seeds=0
if [ -d ../shared/corpus/good ]; then
  find ../shared/corpus/good -type f -size -1048576c -exec cp --backup=numbered -t "$seeds/load/" {} +
  corpus_seeds=$(find "$seeds/load" -type f | wc -l)
fi
"$build/bin/qx_fuzz_seeds" "$seeds/load"
# The kept findings of tests/fixtures/fuzz, by kind: module/ for load, sfx/ for fxload, design/.
kind_of() {
  case $1 in
    load) echo module ;;
    fxload) echo sfx ;;
    *) echo "$1" ;;
  esac
}
for target in load fxload design; do cp tests/fixtures/fuzz/"$(kind_of $target)"/* "$seeds/$target/"; done
"$build/bin/qx_fuzz_design_seeds" "$seeds/design"
cp "$build/share/zelko/designs/zelko.des" "$seeds/design/"
# A few well-formed effects to start from.
printf 'RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\x08\x00\x00\x00\x00\x10\x00\x20\x00\x30\x00\x40' \
  > "$seeds/fxload/mono16.wav"
printf 'RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x22\x56\x00\x00\x01\x00\x08\x00data\x04\x00\x00\x00\x80\x90\xa0\xb0' \
  > "$seeds/fxload/mono8.wav"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in $targets; do
  work=$build/corpus-$target
  if [ -n "${FUZZ_CORPUS:-}" ]; then
    work=$FUZZ_CORPUS-$target
    rm -rf "$work"
  fi
  findings=$build/findings-$target
  mkdir -p "$work" "$findings"
  parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-fork="$jobs" -ignore_crashes=0)
  seed=()
  [ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
  echo "== fuzzing $target for ${seconds}s"
  kept=$(find "tests/fixtures/fuzz/$(kind_of "$target")" -type f | wc -l)
  if [ "$target" = load ]; then
    echo "seeds: $(find "$seeds/$target" -type f | wc -l) inputs, $corpus_seeds of them from ../shared/corpus/good, $kept kept findings"
  else
    echo "seeds: $(find "$seeds/$target" -type f | wc -l) inputs, $kept kept findings"
  fi
  log=$build/fuzz-$target.log
  if ! "$build/bin/qx_fuzz_$target" "$work" "$seeds/$target" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout="${FUZZ_TIMEOUT:-10}" -max_len=1048576 \
    "${parallel[@]}" "${seed[@]}" ${FUZZ_FLAGS:-} -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$log" 2>&1; then
    status=1
    echo "!! $target found a problem: $log, $findings/"
    grep -E "^==[0-9]+==|ERROR|SUMMARY|==qx==|Test unit written" "$log" | head -n 20 || true
  fi
  grep -E "^INFO: seed corpus:|^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)" "$log" || true
  echo "corpus: $(find "$work" -type f | wc -l) inputs"
done
exit $status
